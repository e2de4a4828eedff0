/*
 * Turns statements written with bracketed names and #date-time# literals into statements the
 * engine runs, rewrites those for a PostgreSQL server, and reads the two small forms the layer
 * checks: whether a SELECT has one table its rows can be written back to, and a FindFirst
 * criterion. TranslateSql's text is what PostgresDialect takes, and PostgresAutonumberTrigger
 * reads the CREATE TABLE that PostgresDialect gives by its token pattern. The character walks copy
 * quoted text and comments whole, so nothing inside them changes. A small Tokenizer serves the
 * token-level checks, and every syntax fault throws a Failure with err::kDbSyntax.
 */
#include "platform/db/sql_translate.h"

#include <cctype>
#include <charconv>

#include "platform/base/error.h"

namespace velmori::db {
namespace {

// The source named in every syntax Failure this file throws.
constexpr char kSource[] = "DAO.Database";

[[noreturn]] void SyntaxError(const std::string& what, const std::string& statement) {
  // The message ends with the whole statement: "Syntax error" for "X = " reads "Syntax error in
  // query expression 'X = '.".
  throw Failure(err::kDbSyntax, kSource, what + " in query expression '" + statement + "'.");
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // Only strings of equal length are compared, byte by byte, after tolower on each byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Bytes of a bare name: letters, digits, "_", "$" and every byte of a
// multi-byte UTF-8 character (Japanese names stand unquoted).
bool IsNameByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Index just past a literal that opens at s[i] with quote q and doubles q
// inside; npos when it is not closed.
size_t SkipQuoted(const std::string& s, size_t i, char q) {
  // A doubled quote is stepped over as text. For 'a''b' opening at 0, j=2 sees a second quote at 3
  // and jumps past it, and j=5 closes, which returns 6.
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != q) continue;
    if (j + 1 < s.size() && s[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return std::string::npos;
}

std::string Unquote(const std::string& token) {
  if (token.size() < 2) return token;
  char open = token.front();
  char close = open == '[' ? ']' : open;
  if ((open != '"' && open != '`' && open != '[') || token.back() != close) return token;
  std::string out;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    out += token[i];
    // The closing quote is undoubled, but a bracket is not. The i + 2 test keeps the final closing
    // quote from being read as half of a pair.
    if (token[i] == close && close != ']' && i + 2 < token.size() && token[i + 1] == close) ++i;
  }
  return out;
}

DateTime ParseDateLiteral(const std::string& body, const std::string& statement) {
  DateTime t;
  if (!ParseDateTime(body, &t)) SyntaxError("Syntax error in date '#" + body + "#'", statement);
  return t;
}

struct Token {
  // kWord is a bare run of name bytes, numbers included. kName is a "quoted", `quoted` or
  // [bracketed] name, and kString is single-quoted text. kPunct is one other byte.
  enum class Kind { kWord, kName, kString, kPunct, kEnd } kind;
  // Offsets into the tokenizer's string, with end one past the token.
  size_t begin;
  size_t end;
};

// A small tokenizer for the translated dialect, enough to see the shape of
// a SELECT.
class Tokenizer {
 public:
  // Only a reference is kept, so the string must outlive the tokenizer.
  explicit Tokenizer(const std::string& s) : s_(s) {}

  Token Next() {
    SkipBlanksAndComments();
    if (i_ >= s_.size()) return {Token::Kind::kEnd, i_, i_};
    size_t b = i_;
    char c = s_[i_];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A bracketed name ends at the first ']' with no doubling. An unclosed literal runs to the
      // end as one token, so Next never fails.
      size_t e = c == '[' ? s_.find(']', i_) : SkipQuoted(s_, i_, c);
      i_ = e == std::string::npos ? s_.size() : (c == '[' ? e + 1 : e);
      return {c == '\'' ? Token::Kind::kString : Token::Kind::kName, b, i_};
    }
    if (IsNameByte(c)) {
      while (i_ < s_.size() && IsNameByte(s_[i_])) ++i_;
      return {Token::Kind::kWord, b, i_};
    }
    // Any other byte is a token of its own, so "<=" gives two.
    ++i_;
    return {Token::Kind::kPunct, b, i_};
  }

  std::string Text(const Token& t) const { return s_.substr(t.begin, t.end - t.begin); }

 private:
  void SkipBlanksAndComments() {
    for (;;) {
      while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
      // The loop repeats so that blanks between several comments in a row are all skipped.
      if (s_.compare(i_, 2, "--") == 0) {
        size_t e = s_.find('\n', i_);
        i_ = e == std::string::npos ? s_.size() : e + 1;
      } else if (s_.compare(i_, 2, "/*") == 0) {
        size_t e = s_.find("*/", i_ + 2);
        i_ = e == std::string::npos ? s_.size() : e + 2;
      } else {
        return;
      }
    }
  }

  const std::string& s_;
  size_t i_ = 0;
};

bool IsWord(const Tokenizer& tz, const Token& t, const char* word) {
  return t.kind == Token::Kind::kWord && EqualsNoCase(tz.Text(t), word);
}

bool IsAnyWord(const Tokenizer& tz, const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (IsWord(tz, t, w)) return true;
  }
  return false;
}

bool ParseNumber(const std::string& text, Value* out) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars takes no leading '+', so it is dropped here. A leading '-' is left for from_chars.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  bool plain_integer = true;
  for (const char* p = b; p != e; ++p) {
    if (*p == '-' && p == b) continue;
    if (*p == '.') {
      plain_integer = false;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  }
  // "12" becomes an int64 12. "99999999999999999999" overflows int64 and falls through to double,
  // and "2.5" is a double. "1.2.3" passes the byte check but fails from_chars, so the result is
  // false.
  if (plain_integer) {
    int64_t v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e) {
      *out = Value(v);
      return true;
    }
  }
  double d = 0;
  auto r = std::from_chars(b, e, d);
  if (r.ec != std::errc() || r.ptr != e) return false;
  *out = Value(d);
  return true;
}

}  // namespace

// a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

namespace {

// A CREATE TABLE in the column types of a SQLite file, in the server's:
// numbers keep 64 bits, date-times whole seconds, texts sort by their
// bytes whatever the database's locale; an INTEGER PRIMARY KEY is
// filled in by the server as the file fills it. The table gets the hidden
// rowid the layer writes rows back through, its primary key unless the
// table declares one (as the file's rowid is the key of such a table).
std::string PostgresCreateTable(const std::string& s) {
  Tokenizer tz(s);
  std::vector<Token> tokens;
  // Text in quotes tokenizes as kString or kName, never kWord, so a DEFAULT 'INTEGER' is not taken
  // for a type.
  for (Token t = tz.Next(); t.kind != Token::Kind::kEnd; t = tz.Next()) tokens.push_back(t);
  std::string out;
  size_t copied = 0;
  // The last ')' of the statement, at any depth, is where the hidden column goes.
  size_t last_close = std::string::npos;
  bool has_primary_key = false;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    // This is recorded before the word filter, because ')' is punctuation.
    if (t.kind == Token::Kind::kPunct && s[t.begin] == ')') last_close = t.begin;
    if (t.kind != Token::Kind::kWord) continue;
    if (IsWord(tz, t, "PRIMARY")) has_primary_key = true;
    std::string replacement;
    size_t end = t.end;
    // INTEGER PRIMARY KEY, with an optional AUTOINCREMENT, is replaced as a whole. k moves past
    // those words so that PRIMARY and KEY are not copied a second time.
    if (IsAnyWord(tz, t, {"INTEGER", "INT"}) && k + 2 < tokens.size() &&
        IsWord(tz, tokens[k + 1], "PRIMARY") && IsWord(tz, tokens[k + 2], "KEY")) {
      replacement = "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
      has_primary_key = true;
      end = tokens[k + 2].end;
      if (k + 3 < tokens.size() && IsWord(tz, tokens[k + 3], "AUTOINCREMENT")) {
        end = tokens[k + 3].end;
        k += 1;
      }
      k += 2;
    } else if (IsAnyWord(tz, t, {"INTEGER", "INT", "LONG"})) {
      replacement = "bigint";
    } else if (IsAnyWord(tz, t, {"REAL", "DOUBLE", "FLOAT"})) {
      replacement = "double precision";
    } else if (IsAnyWord(tz, t, {"DATETIME", "TIMESTAMP"})) {
      replacement = "timestamp(0)";
    } else if (IsWord(tz, t, "TEXT")) {
      replacement = "text COLLATE \"C\"";  // texts sort by their bytes, as in the file
    } else {
      continue;
    }
    // The untouched text between the previous replacement and this word is copied first.
    out.append(s, copied, t.begin - copied);
    out += replacement;
    copied = end;
  }
  // With no ')' after the last replacement there is nowhere to add the column. The statement is
  // then returned as it came, with no type replaced.
  if (last_close == std::string::npos || last_close < copied) return s;
  out.append(s, copied, last_close - copied);
  // "create table t (n integer)" gives "create table t (n bigint, velmori_rowid bigserial PRIMARY
  // KEY)".
  out += has_primary_key ? ", velmori_rowid bigserial UNIQUE"
                         : ", velmori_rowid bigserial PRIMARY KEY";
  out.append(s, last_close, std::string::npos);
  return out;
}

}  // namespace

std::string PostgresDialect(const std::string& statement) {
  Tokenizer tz(statement);
  const Token first = tz.Next();
  // Only a bare CREATE TABLE is recognised, read from the statement before any folding.
  const bool creates_table = IsWord(tz, first, "CREATE") && IsWord(tz, tz.Next(), "TABLE");
  const std::string& s = statement;
  std::string out;
  out.reserve(s.size() + 8);
  int placeholders = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Only double-quoted text is folded, and only A-Z. Single-quoted text is copied as it is, and
    // brackets and backticks are not recognised here.
    if (c == '\'' || c == '"') {
      size_t e = SkipQuoted(s, i, c);
      if (e == std::string::npos) e = s.size();  // the server tells what is wrong
      for (size_t j = i; j < e; ++j)
        out += c == '"' && s[j] >= 'A' && s[j] <= 'Z' ? static_cast<char>(s[j] - 'A' + 'a') : s[j];
      i = e;
    } else if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "/*") == 0) {
      const bool line = s[i + 1] == '-';
      size_t e = line ? s.find('\n', i) : s.find("*/", i + 2);
      e = e == std::string::npos ? s.size() : e + (line ? 1 : 2);
      out.append(s, i, e - i);
      i = e;
    } else if (c == '?') {
      // "A = ? AND B = ?" gives $1 and $2. A '?' inside quotes or comments is copied before this
      // branch is reached, so it is never numbered.
      out += '$' + std::to_string(++placeholders);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  // Types after the folding, which would take the collation's name too.
  return creates_table ? PostgresCreateTable(out) : out;
}

std::string PostgresAutonumberTrigger(const std::string& dialect) {
  Tokenizer tz(dialect);
  {
    // Every statement the engine prepares passes here: most stop at once.
    Tokenizer head(dialect);
    // A separate head tokenizer rejects other statements after two tokens, before the full token
    // list is built.
    if (!IsWord(head, head.Next(), "CREATE") || !IsWord(head, head.Next(), "TABLE")) return "";
  }
  std::vector<Token> tokens;
  for (Token t = tz.Next(); t.kind != Token::Kind::kEnd; t = tz.Next()) tokens.push_back(t);
  if (tokens.size() < 3 || !IsWord(tz, tokens[0], "CREATE") || !IsWord(tz, tokens[1], "TABLE"))
    return "";
  size_t k = 2;
  // IF NOT EXISTS is skipped so that k lands on the table name.
  if (k + 2 < tokens.size() && IsWord(tz, tokens[k], "IF") && IsWord(tz, tokens[k + 1], "NOT") &&
      IsWord(tz, tokens[k + 2], "EXISTS"))
    k += 3;
  if (k >= tokens.size()) return "";
  // A name as the server keeps it: a bare one folded to lower case.
  const auto kept = [&](const Token& t) {
    std::string name = Unquote(tz.Text(t));
    if (t.kind == Token::Kind::kWord) {
      for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
  };
  // Table and column go into ON and OF as written in the dialect text. Their kept forms name the
  // trigger and are the function's argument.
  const std::string table = tz.Text(tokens[k]);
  for (size_t j = k + 1; j + 3 < tokens.size(); ++j) {
    // This is the pattern PostgresCreateTable leaves for INTEGER PRIMARY KEY: the name, then
    // bigint, then GENERATED. Only the first such column yields a trigger.
    if (!IsWord(tz, tokens[j + 1], "bigint") || !IsWord(tz, tokens[j + 2], "GENERATED")) continue;
    const std::string column = tz.Text(tokens[j]);
    std::string literal;
    // Single quotes are doubled for the SQL string literal, so o'k becomes 'o''k'.
    for (char c : kept(tokens[j])) literal += c == '\'' ? std::string("''") : std::string(1, c);
    // For CREATE TABLE T (ID INTEGER PRIMARY KEY) this gives the trigger "t.autonumber" ON T with
    // the argument 'id'.
    return "CREATE TRIGGER " + QuoteName(kept(tokens[k]) + ".autonumber") +
           " AFTER INSERT OR UPDATE OF " + column + " ON " + table +
           " FOR EACH ROW EXECUTE FUNCTION velmori_autonumber_follows('" + literal + "')";
  }
  return "";
}

TranslatedSql TranslateSql(const std::string& statement,
                           const std::vector<std::string>& parameter_names) {
  TranslatedSql out;
  const std::string& s = statement;
  int positional = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // Quoted text is copied whole, so '[', '#' and '?' inside it stay text. An unclosed quote
    // throws.
    if (c == '\'' || c == '"' || c == '`') {
      size_t e = SkipQuoted(s, i, c);
      if (e == std::string::npos) SyntaxError("Unterminated quoted text", s);
      out.sql.append(s, i, e - i);
      i = e;
    } else if (s.compare(i, 2, "--") == 0) {
      size_t e = s.find('\n', i);
      e = e == std::string::npos ? s.size() : e + 1;
      out.sql.append(s, i, e - i);
      i = e;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      e = e == std::string::npos ? s.size() : e + 2;
      out.sql.append(s, i, e - i);
      i = e;
    } else if (c == '[') {
      size_t e = s.find(']', i + 1);
      // An unclosed bracket or an empty [] fails.
      if (e == std::string::npos || e == i + 1) SyntaxError("Invalid bracketing of name", s);
      std::string name = s.substr(i + 1, e - i - 1);
      bool is_parameter = false;
      // The first listed name that matches without regard to case wins. The argument keeps the
      // listed spelling, not the one written.
      for (const std::string& p : parameter_names) {
        if (EqualsNoCase(p, name)) {
          SqlArg arg;
          arg.kind = SqlArg::Kind::kParameter;
          arg.name = p;
          out.args.push_back(arg);
          is_parameter = true;
          break;
        }
      }
      out.sql += is_parameter ? "?" : QuoteName(name);
      i = e + 1;
    } else if (c == '#') {
      // The text between the two '#' must parse as a date-time, or ParseDateLiteral throws.
      size_t e = s.find('#', i + 1);
      if (e == std::string::npos) SyntaxError("Unterminated date '" + s.substr(i) + "'", s);
      SqlArg arg;
      arg.kind = SqlArg::Kind::kDateTime;
      arg.time = ParseDateLiteral(s.substr(i + 1, e - i - 1), s);
      out.args.push_back(arg);
      out.sql += '?';
      i = e + 1;
    } else if (c == '?') {
      SqlArg arg;
      arg.kind = SqlArg::Kind::kPositional;
      // The index counts positional placeholders only. "D > #2024/1/5# AND P = [P] AND Q = ?"
      // binds a date, the parameter P, then Positional(0).
      arg.index = positional++;
      out.args.push_back(arg);
      out.sql += '?';
      ++i;
    } else {
      out.sql += c;
      ++i;
    }
  }
  return out;
}

SelectShape AnalyzeSelect(const std::string& sql) {
  SelectShape shape;
  Tokenizer tz(sql);
  Token t = tz.Next();
  // A WITH statement counts as a select, but base_table stays empty.
  if (IsWord(tz, t, "WITH")) {
    shape.is_select = true;
    return shape;
  }
  if (!IsWord(tz, t, "SELECT")) return shape;
  shape.is_select = true;
  // An offset into sql, leading blanks included.
  shape.after_select = t.end;

  t = tz.Next();
  // A leading DISTINCT or ALL gives no base table.
  if (IsAnyWord(tz, t, {"DISTINCT", "ALL"})) return shape;
  int depth = 0;
  std::string table;
  bool seen_from = false;
  // The loop starts with the token after SELECT. Words inside parentheses are ignored, so a join
  // within a subquery does not count.
  for (; t.kind != Token::Kind::kEnd; t = tz.Next()) {
    if (t.kind == Token::Kind::kPunct) {
      char c = sql[t.begin];
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ';' && depth == 0) break;
      continue;
    }
    if (depth != 0) continue;
    // A compound, a grouping or VALUES at the top level makes the rows non-writable.
    if (IsAnyWord(tz, t, {"UNION", "INTERSECT", "EXCEPT", "GROUP", "HAVING", "WINDOW", "VALUES"}))
      return shape;
    if (!seen_from && IsWord(tz, t, "FROM")) {
      seen_from = true;
      Token name = tz.Next();
      // A '(' here, a derived table, gives no base table.
      if (name.kind != Token::Kind::kWord && name.kind != Token::Kind::kName) return shape;
      table = Unquote(tz.Text(name));
      // After the table may come an alias, then only the clauses that keep
      // the rows those of the one table.
      Token next = tz.Next();
      // Any word but WHERE, ORDER or LIMIT is taken for an alias. In "A INNER JOIN B", INNER is
      // the alias and JOIN then fails the clause test.
      if (IsWord(tz, next, "AS")) {
        tz.Next();
        next = tz.Next();
      } else if (next.kind == Token::Kind::kName ||
                 (next.kind == Token::Kind::kWord &&
                  !IsAnyWord(tz, next, {"WHERE", "ORDER", "LIMIT"}))) {
        next = tz.Next();
      }
      bool clause = IsAnyWord(tz, next, {"WHERE", "ORDER", "LIMIT"});
      bool end = next.kind == Token::Kind::kEnd ||
                 (next.kind == Token::Kind::kPunct && sql[next.begin] == ';');
      // "FROM A, B" stops here: the comma is neither a clause nor the end.
      if (!clause && !end) return shape;
      // After WHERE, ORDER or LIMIT the scan goes on, so a later GROUP or UNION still rejects the
      // statement.
      if (end) break;
    }
  }
  // With no FROM at all, base_table stays empty.
  if (seen_from) shape.base_table = table;
  return shape;
}

std::vector<std::pair<std::string, Value>> ParseCriterion(const std::string& criterion) {
  std::vector<std::pair<std::string, Value>> out;
  const std::string& s = criterion;
  size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && IsBlank(s[i])) ++i;
  };
  auto bad = [&]() { SyntaxError("Syntax error", s); };
  // Each pass reads one "field = value" pair.
  for (;;) {
    skip();
    std::string field;
    if (i < s.size() && s[i] == '[') {
      size_t e = s.find(']', i + 1);
      if (e == std::string::npos) bad();
      field = s.substr(i + 1, e - i - 1);
      i = e + 1;
    } else {
      size_t b = i;
      while (i < s.size() && (IsNameByte(s[i]) || s[i] == '.')) ++i;
      field = s.substr(b, i - b);
    }
    if (field.empty()) bad();
    skip();
    if (i >= s.size() || s[i] != '=') bad();
    ++i;
    skip();
    if (i >= s.size()) bad();
    Value value;
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t e = SkipQuoted(s, i, c);
      if (e == std::string::npos) bad();
      std::string text;
      // Each doubled quote is copied once and its second half skipped, so 'O''Brien' gives
      // O'Brien.
      for (size_t j = i + 1; j + 1 < e; ++j) {
        text += s[j];
        if (s[j] == c) ++j;  // a doubled quote stands for one
      }
      value = Value(text);
      i = e;
    } else if (c == '#') {
      size_t e = s.find('#', i + 1);
      if (e == std::string::npos) bad();
      value = Value(ParseDateLiteral(s.substr(i + 1, e - i - 1), s));
      i = e + 1;
    } else {
      size_t b = i;
      while (i < s.size() && !IsBlank(s[i])) ++i;
      if (!ParseNumber(s.substr(b, i - b), &value)) bad();
    }
    // Pairs keep their written order, and a repeated field is kept twice.
    out.emplace_back(field, value);
    skip();
    if (i >= s.size()) break;
    // AND, in any case, must be followed by a blank and at least one more byte. "TAG_ID = 5 AND"
    // has only three bytes left, so it fails.
    if (s.size() - i < 4 || !EqualsNoCase(s.substr(i, 3), "AND") || !IsBlank(s[i + 3])) bad();
    i += 3;
  }
  return out;
}

}  // namespace velmori::db
