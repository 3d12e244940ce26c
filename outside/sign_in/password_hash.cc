/*
 * Makes and checks Argon2id hashes with libsodium, starting the library before either.
 * HashPassword returns text that PasswordMatches can check later with nothing else stored.
 */
#include "outside/sign_in/password_hash.h"

#include <sodium.h>

#include <cstring>

namespace tavir {
namespace {

bool LibraryReady() {
  // sodium_init is safe to call again and from several threads; below 0 the library cannot work.
  return sodium_init() >= 0;
}

}  // namespace

HashCost InteractiveHashCost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost LeastHashCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

StatusOr<std::string> HashPassword(std::string_view password, HashCost cost) {
  if (!LibraryReady()) return Status::Failure("no se pudo iniciar la biblioteca de cifrado");
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.passes, cost.memory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Status::Failure("no hay memoria suficiente para calcular el resumen de la clave");
  }
  return std::string(out);
}

bool PasswordMatches(std::string_view hash, std::string_view password) {
  // Leaves room for the final zero that the C function needs: with a 128-byte buffer, 127
  // characters fit and 128 are refused.
  if (!LibraryReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // The prefix is exactly 10 characters; libsodium's check would also take its older Argon2i form.
  if (hash.substr(0, 10) != "$argon2id$") return false;
  char stored[crypto_pwhash_STRBYTES] = {};
  std::memcpy(stored, hash.data(), hash.size());
  return crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

void WipeSecret(std::string& secret) {
  // Must come before clear(), which sets the size to zero and would leave nothing to wipe.
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace tavir
