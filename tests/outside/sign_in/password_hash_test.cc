// Password hashes: Argon2id in its text form, a fresh salt each time, the password itself nowhere
// in the hash, and a damaged or foreign hash matching no password.
#include "outside/sign_in/password_hash.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

TEST(PasswordHash, IsArgon2idWithItsCostAndMatchesOnlyItsPassword) {
  StatusOr<std::string> hash = HashPassword("correcto caballo batería");
  ASSERT_TRUE(hash.ok()) << hash.status().text;
  EXPECT_EQ(hash->rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << *hash;
  EXPECT_EQ(hash->find("caballo"), std::string::npos);
  EXPECT_TRUE(PasswordMatches(*hash, "correcto caballo batería"));
  for (const char* wrong :
       {"", "correcto caballo bateria", "correcto caballo batería ", "CORRECTO CABALLO BATERÍA"}) {
    EXPECT_FALSE(PasswordMatches(*hash, wrong)) << wrong;
  }
}

TEST(PasswordHash, EachHashHasItsOwnSalt) {
  StatusOr<std::string> a = HashPassword("la misma clave", LeastHashCost());
  StatusOr<std::string> b = HashPassword("la misma clave", LeastHashCost());
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(PasswordMatches(*a, "la misma clave"));
  EXPECT_TRUE(PasswordMatches(*b, "la misma clave"));
}

TEST(PasswordHash, AHashThatIsNotArgon2idMatchesNothing) {
  StatusOr<std::string> good = HashPassword("una clave cualquiera", LeastHashCost());
  ASSERT_TRUE(good.ok());
  std::string damaged = *good;
  damaged.back() = damaged.back() == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      "",
      "una clave cualquiera",                       // a password stored as such
      "$argon2i$" + good->substr(10),               // another function
      "$6$salt$abcdefghijklmnopqrstuvwxyz0123456",  // a crypt(3) hash
      damaged,
      std::string(200, 'x'),
  };
  for (const std::string& hash : cases) {
    EXPECT_FALSE(PasswordMatches(hash, "una clave cualquiera")) << hash;
  }
}

TEST(PasswordHash, WipedSecretIsEmpty) {
  std::string secret = "clave que no debe quedar";
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace tavir
