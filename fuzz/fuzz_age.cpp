// SPDX-License-Identifier: MIT
// libFuzzer target: a text through the passphrase protection's readers, the armour and the age
// header, and on to the whole decryption when both pass. Differential: whatever is accepted,
// written out again by our own writers and read a second time, must give the same bytes.

#include "age/age.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tintscribe;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckHeader(const std::vector<std::uint8_t>& file)
{
    age::Outcome outcome;
    const auto header = age::parseHeader(file, outcome);
    if (!header) {
        Require(outcome.failure == age::Failure::Header && !outcome.message.empty());
        return;
    }
    Require(header->size <= file.size() && header->macEnd < header->size);
    Require(!header->stanzas.empty() && header->stanzas.size() <= age::kMaxStanzas);
    const std::vector<std::uint8_t> written = age::writeHeader(*header);
    Require(std::vector<std::uint8_t>(file.begin(), file.begin() + header->size) == written);
    age::Outcome again;
    const auto reread = age::parseHeader(written, again);
    Require(reread && *reread == *header);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> raw(data, data + size);
    CheckHeader(raw);

    age::Outcome outcome;
    const auto bytes = age::dearmour(text, outcome);
    if (!bytes) {
        Require(outcome.failure == age::Failure::Armour && !outcome.message.empty());
        return 0;
    }
    const std::string armour = age::armour(*bytes);
    age::Outcome again;
    const auto reread = age::dearmour(armour, again);
    Require(reread && *reread == *bytes);
    Require(age::looksProtected(text));
    CheckHeader(*bytes);

    // The test kit's passphrase, and a bound low enough that a run stays fast.
    std::string plain;
    const age::Outcome result = age::decrypt(*bytes, "password", plain, 10);
    Require(result ? true : plain.empty() && !result.message.empty());
    return 0;
}
