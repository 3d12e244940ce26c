/*
 * Checks a name and password with PAM in one short session that starts and ends inside PamSignIn.
 * The password reaches PAM through Converse, a callback PAM runs while it authenticates, which
 * finds it through the Conversation pointer given at the start. The code PAM ends with becomes
 * either Ok or, through Refusal, a Spanish message.
 */
#include "outside/sign_in/pam_check.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace tavir {
namespace {

struct Conversation {
  // A view, not a copy: the caller's password must stay in place until pam_end.
  std::string_view password;
};

// Answers PAM's password prompts with the password and its other prompts with nothing; messages
// are not shown (nobody is at a terminal). The answers are PAM's to free.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  const auto* conversation = static_cast<const Conversation*>(data);
  // Zeroed, so a message that is skipped below keeps a null answer. PAM releases the answers with
  // free, hence calloc and malloc here.
  auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style != PAM_PROMPT_ECHO_OFF && style != PAM_PROMPT_ECHO_ON) continue;
    const std::string_view password = conversation->password;
    char* copy = static_cast<char*>(std::malloc(password.size() + 1));
    if (copy == nullptr) {
      // On failure PAM is given no answers, so the copies made so far are wiped and freed here.
      for (int j = 0; j < i; ++j) {
        if (answers[j].resp) {
          explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
          std::free(answers[j].resp);
        }
      }
      std::free(answers);
      return PAM_BUF_ERR;
    }
    std::memcpy(copy, password.data(), password.size());
    copy[password.size()] = '\0';
    answers[i].resp = copy;
  }
  *responses = answers;
  return PAM_SUCCESS;
}

Status Refusal(pam_handle_t* pam, int code) {
  // The handle is needed for PAM's words, so this runs before pam_end.
  const std::string words = pam_strerror(pam, code);
  switch (code) {
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_MAXTRIES:
      return Status::Failure("nombre o clave incorrectos (" + words + ")");
    case PAM_ACCT_EXPIRED:
    case PAM_NEW_AUTHTOK_REQD:
    case PAM_PERM_DENIED:
      return Status::Failure("la cuenta del sistema no puede ingresar ahora (" + words + ")");
    default:
      return Status::Failure(
          "no se pudo consultar PAM; revise el archivo /etc/pam.d/tavir (" + words + ")",
          kPamUnusable);
  }
}

}  // namespace

Status PamSignIn(const PamRequest& request, std::string_view password) {
  if (request.name.empty()) return Status::Failure("nombre o clave incorrectos");
  Conversation conversation{password};
  const struct pam_conv conv = {Converse, &conversation};
  pam_handle_t* pam = nullptr;
  int code =
      pam_start_confdir(request.service.c_str(), request.name.c_str(), &conv,
                        request.config_dir.empty() ? nullptr : request.config_dir.c_str(), &pam);
  if (code != PAM_SUCCESS) {
    return Status::Failure("no se pudo iniciar PAM para el servicio " + request.service,
                           kPamUnusable);
  }
  if (!request.address.empty()) (void)pam_set_item(pam, PAM_RHOST, request.address.c_str());
  code = pam_authenticate(pam, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  // The account is checked only after the password passed; `code` keeps the first failure, which
  // picks the message.
  if (code == PAM_SUCCESS) code = pam_acct_mgmt(pam, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  Status result = code == PAM_SUCCESS ? Status::Ok() : Refusal(pam, code);
  // Comes after Refusal has used the handle, and is told the last code.
  pam_end(pam, code);
  return result;
}

}  // namespace tavir
