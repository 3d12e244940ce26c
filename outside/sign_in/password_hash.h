// Password hashes for TAVIR's own accounts: Argon2id (libsodium's crypto_pwhash), a memory-hard
// function, in its self-describing text form ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), so a
// stored hash carries its own salt and cost and is checked with them. The password itself is never
// kept: the hash is all that is stored, and the buffers that held a password are wiped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "outside/base/status_or.h"

namespace tavir {

// What one hash costs: passes over the memory and the memory itself, in bytes.
struct HashCost {
  std::uint64_t passes;
  std::size_t memory;
};
// libsodium's "interactive" cost: 2 passes over 64 MiB, some tenths of a second; the cost of every
// account hash TAVIR makes.
HashCost InteractiveHashCost();
// The least cost the function allows: for tests that check many passwords, never for an account.
HashCost LeastHashCost();

// The hash of `password` at `cost`, with a fresh random salt. Fails when the library cannot start
// or the memory cannot be had.
StatusOr<std::string> HashPassword(std::string_view password,
                                   HashCost cost = InteractiveHashCost());

// Whether `password` is the one `hash` was made from. A hash that is not Argon2id's text form
// (empty, damaged, another function's) matches no password.
bool PasswordMatches(std::string_view hash, std::string_view password);

// Wipes a text that held a password, so that it does not linger in freed memory.
void WipeSecret(std::string& secret);

}  // namespace tavir
