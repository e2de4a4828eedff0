// What the programs make of a `[DB] Name` (and any name of a database): a
// file, a server's URI or a connection text, whether it carries a
// password, how it is shown, whether it may reach another computer in
// clear text, and whether VELMORI.ini holds it whole. The password
// checks are held against libpq's own parser (PQconninfoParse): a text in
// which libpq finds a password is always refused, the refusal and the
// text shown never hold any part of it, and what is not refused holds no
// password libpq would send.
//
// Input: the name, as it stands.

#include <libpq-fe.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_keys.h"
#include "core/config/config_value_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/db/db_place.h"
#include "platform/db/db_place_kind.h"
#include "platform/db/db_uri.h"

namespace velmori::fuzz {
namespace {

// What libpq reads in `text`, as the fuzz target's own look at it.
struct Libpq {
  bool readable = false;
  bool password = false;  // an option libpq keeps secret, given and not empty
  bool any = false;       // any option given
  std::string sslmode, requiressl;
};

Libpq AskLibpq(const std::string& text) {
  Libpq l;
  // libpq reads a C string; the programs take a NUL inside for a text it
  // cannot read.
  if (text.find('\0') != std::string::npos) return l;
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &message);
  PQfreemem(message);
  if (options == nullptr) return l;
  l.readable = true;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    l.any = true;
    if (std::strchr(o->dispchar, '*') != nullptr && o->val[0] != '\0') l.password = true;
    if (std::strcmp(o->keyword, "sslmode") == 0) l.sslmode = o->val;
    if (std::strcmp(o->keyword, "requiressl") == 0) l.requiressl = o->val;
  }
  PQconninfoFree(options);
  return l;
}

// The refusal of `name`, or "" when it is taken.
std::string Refusal(const std::string& name) {
  try {
    db::RefusePasswordInName(name);
    return "";
  } catch (const Failure& f) {
    Require(f.number() == err::kDbCannotOpen, "a refusal with another number");
    Require(!f.description().empty(), "a refusal without words");
    return f.description();
  }
}

// Every refusal there is: none quotes its text, so each equals the one of
// a text of its kind.
const std::vector<std::string>& Refusals() {
  static const std::vector<std::string> refusals = {Refusal("postgresql://u:pw@h/d"),
                                                    Refusal("postgresql://h/d?pasword=x"),
                                                    Refusal("host=h password=pw")};
  return refusals;
}

void Run(const std::string& name) {
  const Libpq libpq = AskLibpq(name);
  const db::Place place(name);
  const bool uri = db::IsServerUri(name);
  const std::string refusal = Refusal(name);
  const std::string shown = place.Shown();

  Require(uri == (db::KindOfPlace(place) == db::PlaceKind::kServer),
          "a URI is not a server's place, or another name is");
  Require(!(uri && db::IsConnectionText(name)), "a URI taken for a connection text");
  if (!uri && libpq.readable && libpq.any) {
    Require(db::KindOfPlace(place) == db::PlaceKind::kConnectionText,
            "a text libpq reads as options is taken for a file");
  }
  if (libpq.password) {
    Require(!refusal.empty(), "a text with a password libpq would send is taken");
    Require(shown.empty() || shown == db::kUriNotShown, "a text with a password is shown");
  }
  if (!refusal.empty()) {
    bool known = false;
    for (const std::string& r : Refusals()) known = known || r == refusal;
    Require(known, "a refusal quotes its text");
  } else {
    Require(!libpq.password, "a password libpq reads passed the check");
    if (uri) {
      Require(libpq.readable, "a URI libpq cannot read passed the check");
      Require(shown == name, "a URI without a password is not shown as it stands");
    } else {
      Require(db::KindOfPlace(place) == db::PlaceKind::kFile && shown == name,
              "a file's name is not shown as it stands");
    }
  }
  if (uri) {
    Require(db::ShownUri(name) == shown, "the place shows a URI otherwise than ShownUri");
    Require(shown == name || shown == db::kUriNotShown, "a URI is shown in part");
  }

  const std::string clear = db::ClearTextFallback(name);
  if (!clear.empty()) {
    Require(uri && libpq.readable && !libpq.password, "a clear-text warning for a text refused");
    Require(libpq.sslmode != "disable" && libpq.sslmode != "require" &&
                libpq.sslmode != "verify-ca" && libpq.sslmode != "verify-full",
            "a URI that says its sslmode is taken for a silent fall-back");
    Require(clear.find(name) != std::string::npos, "the clear-text refusal does not name its URI");
  }

  // The check of what VELMORI.ini holds whole names the key, never the
  // value, which may be a URI with a password.
  Require(ConfigValueFault(keys::kDbName, name).size() < 1000, "a value fault quotes its value");
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(std::string(velmori::fuzz::AsText(data, size)));
  return 0;
}
