// The kcf text format: sections, settings, expressions over earlier settings
// and conditional blocks. A line that fits no form is skipped silently; a
// configuration text never stops start-up.
#include "core/config/config.h"
#include "core/config/config_internal.h"
#include "core/device/device_identity.h"
#include "core/error/error_store.h"
#include "core/text/text.h"

namespace {

constexpr s32 kLineLength = 1023;
constexpr s32 kNameLength = 127;       // section, key and value
constexpr s32 kRawValueLength = 129;   // a value before the 127 limit is applied
constexpr s32 kNamedValueLength = 893;  // value of a named condition

bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

void TrimRight(char* text) {
  s32 n = vktStrLen(text);
  while (n > 0 && IsSpace(text[n - 1])) text[--n] = 0;
}

void ToUpper(char* text) {
  for (; *text; ++text) *text = static_cast<char>(vktToUpper(*text));
}

// Copies [from, from + length) into out when it fits in `limit` characters.
bool CopySpan(const char* from, s32 length, char* out, s32 limit) {
  if (length > limit) return false;
  vktMemCpy(out, from, static_cast<size_t>(length));
  out[length] = 0;
  return true;
}

// ---- section headers ----

bool ParseSection(ConfigStore& s, const char* p) {
  const char* name = p + 1;
  s32 length = 0;
  while (name[length] && name[length] != ']') ++length;
  char text[kNameLength + 1];
  if (length < 1 || !CopySpan(name, length, text, kNameLength)) {
    s.sectionHash = 0;  // keys are dropped until the next valid header
    return false;
  }
  s.sectionHash = ConfigHashContinue(5381u, text);
  return true;
}

// ---- expressions: [S]N + a, [S]N * m [+ a], a + [S]N [* m] ----

struct Reference {
  char section[kNameLength + 1];
  char key[kNameLength + 1];
};

const char* ParseReference(const char* p, Reference* ref) {
  p = SkipSpace(p);
  if (*p != '[') return nullptr;
  const char* start = ++p;
  while (*p && *p != ']') ++p;
  if (*p != ']' || !CopySpan(start, static_cast<s32>(p - start), ref->section, kNameLength) || !ref->section[0])
    return nullptr;
  p = SkipSpace(p + 1);
  start = p;
  while (*p && !IsSpace(*p) && *p != '+' && *p != '*') ++p;
  if (p == start || !CopySpan(start, static_cast<s32>(p - start), ref->key, kNameLength)) return nullptr;
  return p;
}

const char* ParseLiteral(const char* p, s32* value) {
  s32 used = 0;
  if (vktSscanf(p, "%i%n", value, &used) != 1) return nullptr;
  return p + used;
}

const char* ParseOperator(const char* p, char op) {
  p = SkipSpace(p);
  return *p == op ? p + 1 : nullptr;
}

enum class Expression { None, Value, Ignore };

Expression ParseExpression(const char* text, s32* result) {
  Reference ref;
  s32 m = 1, a = 0;
  const char* end = nullptr;
  if (const char* p = ParseReference(text, &ref)) {
    if (const char* q = ParseOperator(p, '+')) {
      end = ParseLiteral(q, &a);
    } else if ((q = ParseOperator(p, '*'))) {
      end = ParseLiteral(q, &m);
      if (end) {
        const char* plus = ParseOperator(end, '+');
        const char* withAdd = plus ? ParseLiteral(plus, &a) : nullptr;
        if (withAdd) end = withAdd;
      }
    }
  } else if (const char* q = ParseLiteral(text, &a)) {
    if ((q = ParseOperator(q, '+')) && (q = ParseReference(q, &ref))) {
      end = q;
      const char* times = ParseOperator(q, '*');
      const char* withMul = times ? ParseLiteral(times, &m) : nullptr;
      if (withMul) end = withMul;
    }
  }
  if (!end) return Expression::None;
  if (*SkipSpace(end)) return Expression::Ignore;  // only white space may follow
  s32 n;
  {
    ErrorSuppressScope quiet;
    if (vktConfigGetInt(ref.section, ref.key, &n) != 0) return Expression::Ignore;
  }
  *result = static_cast<s32>(static_cast<u32>(n) * static_cast<u32>(m) + static_cast<u32>(a));
  return Expression::Value;
}

// ---- settings ----

// Finds "key =" at the start of a line; returns the text after '=' and its white space.
const char* SplitKey(const char* line, const char** keyEnd) {
  const char* p = line;
  while (*p && !IsSpace(*p) && *p != '=') ++p;
  *keyEnd = p;
  p = SkipSpace(p);
  if (*p != '=') return nullptr;
  return SkipSpace(p + 1);
}

void ApplyEscapes(char* value) {
  char* out = value;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '\\' && (p[1] == 'n' || p[1] == 't')) {
      *out++ = p[1] == 'n' ? '\n' : '\t';
      ++p;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

void ParseKeyValue(ConfigStore& s, char* line) {
  const char* keyEnd;
  const char* rest = SplitKey(line, &keyEnd);
  if (!rest) return;
  char value[kNamedValueLength + 1];
  bool haveValue = false;

  if (rest[0] == '"' && rest[1] && rest[1] != '"') {
    // Quoted: up to the next quote or the end; comment markers inside are part of the value.
    const char* start = rest + 1;
    s32 length = 0;
    while (start[length] && start[length] != '"') ++length;
    if (!CopySpan(start, length, value, kRawValueLength)) return;
    haveValue = true;
  } else {
    // Unquoted: the line ends at the first "#" or "//", wherever it stands.
    if (char* hash = vktStrChr(line, '#')) *hash = 0;
    if (char* slashes = vktStrStr(line, "//")) *slashes = 0;
    rest = SplitKey(line, &keyEnd);
    if (!rest || !*rest) return;
    s32 number;
    switch (ParseExpression(rest, &number)) {
      case Expression::Ignore:
        return;
      case Expression::Value:
        vktSnprintf(value, sizeof value, "%d", number);
        haveValue = true;
        break;
      case Expression::None:
        break;
    }
    if (!haveValue) {
      s32 length = vktStrLen(rest);
      // Trailing white space does not count against the limit.
      while (length > 0 && IsSpace(rest[length - 1])) --length;
      if (!CopySpan(rest, length, value, kRawValueLength)) return;
    }
  }

  char key[kNameLength + 1];
  if (!CopySpan(line, static_cast<s32>(keyEnd - line), key, kNameLength) || !key[0]) return;
  TrimRight(value);
  if (!value[0] || vktStrLen(value) > kNameLength) return;
  ApplyEscapes(value);
  if (!s.active || s.sectionHash == 0) return;
  ConfigStoreSet(ConfigHashContinue(s.sectionHash, key), value);
}

// ---- conditions ----

// "{[S] key op value}": compares an earlier setting with a value.
bool ParseComparison(ConfigStore& s, const char* p) {
  Reference ref;
  const char* start = p + 1;
  const char* q = start;
  while (*q && *q != ']') ++q;
  if (*q != ']' || q == start || !CopySpan(start, static_cast<s32>(q - start), ref.section, kNameLength)) return false;
  q = SkipSpace(q + 1);
  start = q;
  while (*q && !IsSpace(*q) && !vktStrChr("=<>!}", *q)) ++q;
  if (q == start || !CopySpan(start, static_cast<s32>(q - start), ref.key, kNameLength)) return false;
  q = SkipSpace(q);
  char op[3] = {};
  for (s32 i = 0; i < 2 && *q && vktStrChr("=<>!", *q); ++i) op[i] = *q++;
  if (!op[0]) return false;
  q = SkipSpace(q);
  char value[kRawValueLength + 1];
  s32 length = 0;
  if (*q == '"') {
    start = ++q;
    while (start[length] && start[length] != '"') ++length;
  } else {
    start = q;
    while (start[length] && !IsSpace(start[length]) && start[length] != '}') ++length;
  }
  if (!CopySpan(start, length, value, kRawValueLength)) return false;

  ErrorSuppressScope quiet;
  if (vktStrCmp(op, "==") == 0 || vktStrCmp(op, "!=") == 0) {
    char setting[256];
    if (vktConfigGetString(ref.section, ref.key, setting) != 0) return true;
    bool same = vktStrICmp(setting, value) == 0;
    s.active = op[0] == '=' ? same : !same;
    return true;
  }
  bool less = vktStrCmp(op, "<") == 0, lessEq = vktStrCmp(op, "<=") == 0;
  bool greater = vktStrCmp(op, ">") == 0, greaterEq = vktStrCmp(op, ">=") == 0;
  if (!less && !lessEq && !greater && !greaterEq) return true;  // any other operator is false
  s32 setting, wanted;
  bool haveSetting = vktConfigGetInt(ref.section, ref.key, &setting) == 0;
  if (!ConfigParseInt(value, &wanted)) return false;
  if (!haveSetting) return true;
  s.active = less ? setting < wanted : lessEq ? setting <= wanted : greater ? setting > wanted : setting >= wanted;
  return true;
}

// "OS = NAME [op major.minor]": without a complete version test the whole value is the name.
bool MatchOs(const ConfigStore& s, const char* value) {
  const char* p = value;
  while (*p && !IsSpace(*p) && !vktStrChr("=<>", *p)) ++p;
  char name[33];
  bool versioned = false;
  s32 major = 0, minor = 0;
  char op[3] = {};
  if (CopySpan(value, static_cast<s32>(p - value), name, 32) && name[0]) {
    const char* q = SkipSpace(p);
    for (s32 i = 0; i < 2 && *q && vktStrChr("=<>", *q); ++i) op[i] = *q++;
    bool knownOp = vktStrCmp(op, "==") == 0 || vktStrCmp(op, ">=") == 0 || vktStrCmp(op, "<=") == 0 ||
                   vktStrCmp(op, ">") == 0 || vktStrCmp(op, "<") == 0;
    versioned = knownOp && vktSscanf(q, "%d.%d", &major, &minor) == 2;
  }
  if (!versioned) return vktStrICmp(value, s.osName) == 0;
  const DeviceIdentity& id = DeviceIdentityGet();
  s32 haveMajor = static_cast<s32>(id.osVersion >> 16), haveMinor = static_cast<s32>(id.osVersion & 0xFFFF);
  s32 order = haveMajor != major ? (haveMajor < major ? -1 : 1) : haveMinor != minor ? (haveMinor < minor ? -1 : 1) : 0;
  bool holds = op[0] == '=' ? order == 0 : op[0] == '>' ? (op[1] ? order >= 0 : order > 0) : (op[1] ? order <= 0 : order < 0);
  return holds && vktStrICmp(name, s.osName) == 0;
}

// "ID = NAME from - to" or "ID = NAME item, item, ..." (numbers or quoted device names).
bool MatchId(const ConfigStore& s, const char* value, bool* failed) {
  const char* p = value;
  while (*p && !IsSpace(*p) && *p != ',') ++p;
  char name[33];
  bool nameMatches = CopySpan(value, static_cast<s32>(p - value), name, 32) && vktStrICmp(name, s.osName) == 0;
  u32 from = 0, to = 0;
  if (vktSscanf(p, "%u - %u", &from, &to) == 2) {
    u32 id = static_cast<u32>(s.deviceId);
    return nameMatches && from <= id && id <= to;
  }
  bool any = false;
  for (s32 item = 0;; ++item) {
    p = SkipSpace(p);
    if (*p == '"') {
      const char* start = ++p;
      while (*p && *p != '"') ++p;
      char text[kNamedValueLength + 1];
      CopySpan(start, static_cast<s32>(p - start), text, kNamedValueLength);
      any |= vktStrICmp(text, DeviceIdentityGet().deviceName) == 0;
      if (*p == '"') ++p;
    } else {
      s32 number, used = 0;
      if (vktSscanf(p, "%i%n", &number, &used) != 1) {
        if (item == 0) *failed = true;
        break;  // a trailing comma without an item ends the list
      }
      any |= number == s.deviceId;
      p += used;
    }
    p = SkipSpace(p);
    if (*p != ',') break;
    ++p;
  }
  return nameMatches && any;
}

// The desktop area's class for "SCREENSIZE = VGA"; null above XGA.
const char* ScreenClass() {
  s32 w, h;
  ConfigDesktopSize(&w, &h);
  s64 area = static_cast<s64>(w) * h;
  if (area <= 38720) return "QCIF";
  if (area <= 76800) return "QVGA";
  if (area <= 146432) return "CIF";
  if (area <= 307200) return "VGA";
  if (area <= 786432) return "SVGA";
  if (area <= 1310720) return "XGA";
  return nullptr;
}

bool ParseNamedCondition(ConfigStore& s, const char* p) {
  const char* start = p;
  while (*p && *p != ' ' && *p != '=') ++p;
  char name[kNameLength + 1];
  if (!CopySpan(start, static_cast<s32>(p - start), name, kNameLength)) return false;
  TrimRight(name);
  p = SkipSpace(p);
  if (*p != '=' || !name[0]) return false;
  p = SkipSpace(p + 1);
  start = p;
  while (*p && *p != '}') ++p;
  char value[kNamedValueLength + 1];  // trailing spaces are kept: "{OS = WINDOWS }" is false
  if (!CopySpan(start, static_cast<s32>(p - start), value, kNamedValueLength)) return false;
  ToUpper(name);
  ToUpper(value);

  bool any = vktStrCmp(value, "ANY") == 0;
  if (vktStrCmp(name, "CLASS") == 0) {
    s.active = any || vktStrICmp(value, s.className) == 0;
    return true;
  }
  if (vktStrCmp(name, "OS") == 0) {
    s.active = any || MatchOs(s, value);
    return true;
  }
  if (vktStrCmp(name, "ID") == 0) {
    if (any) {
      s.active = true;
      return true;
    }
    bool failed = false;
    s.active = MatchId(s, value, &failed);
    return !failed;
  }
  if (vktStrCmp(name, "SCREENSIZE") == 0 || vktStrCmp(name, "DISPAREAQ") == 0) {
    if (any) {
      s.active = true;
      return true;
    }
    const char* screen = ScreenClass();
    if (!screen) return false;
    s.active = vktStrCmp(value, screen) == 0;
    return true;
  }
  return false;
}

// Replaces the active flag; false when the condition could not be read.
bool ParseCondition(ConfigStore& s, const char* p) {
  p = SkipSpace(p);
  if (*p == '}') {
    s.active = true;  // "{}" ends the conditional block
    return true;
  }
  s.active = false;
  if (*p == '[') return ParseComparison(s, p);
  return ParseNamedCondition(s, p);
}

void ParseLine(ConfigStore& s, char* line) {
  char* p = line;
  while (IsSpace(*p)) ++p;
  if (!*p || *p == '#' || (p[0] == '/' && p[1] == '/')) return;
  if (*p == '[' && ParseSection(s, p)) return;
  if (*p == '{' && ParseCondition(s, p + 1)) return;
  ParseKeyValue(s, p);
}

// Rounds a dimension up to the first standard screen dimension not smaller.
s32 RoundToStandardDimension(s32 d) {
  static const s32 kDimensions[] = {128, 176, 208, 220, 240, 288, 320, 352, 416, 480, 512, 540,
                                    600, 640, 768, 800, 960, 1024, 1152, 1280, 1600, 2048, 4096};
  for (s32 standard : kDimensions)
    if (d <= standard) return standard;
  return d;
}

// Fresh screen values before every text: SCREENSIZE and DispAreaQ are the
// rounded area, SCREENSIZE_NQ and DispArea the exact one.
void DefineScreenSize() {
  s32 w, h;
  ConfigDesktopSize(&w, &h);
  char rounded[16], exact[16];
  vktSnprintf(rounded, sizeof rounded, "%d", RoundToStandardDimension(w) * RoundToStandardDimension(h));
  vktSnprintf(exact, sizeof exact, "%d", w * h);
  ConfigSetString("VKT", "SCREENSIZE", rounded);
  ConfigSetString("VKT", "DispAreaQ", rounded);
  ConfigSetString("VKT", "SCREENSIZE_NQ", exact);
  ConfigSetString("VKT", "DispArea", exact);
}

}  // namespace

s32 ConfigParseText(const char* text, size_t length) {
  if (!text) {
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARAM, 2, "Null pointer for Config file.");
    return 1;
  }
  ConfigStore* s = ConfigStoreGet();
  if (!s) return 1;
  DefineScreenSize();
  const DeviceIdentity& id = DeviceIdentityGet();
  s->sectionHash = 0;
  s->active = true;
  vktStrLCpy(s->osName, id.osName, sizeof s->osName);
  vktStrLCpy(s->className, id.className, sizeof s->className);
  s->deviceId = id.deviceId;

  char line[kLineLength + 1];
  s32 n = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      line[n] = 0;
      ParseLine(*s, line);
      n = 0;
      continue;
    }
    line[n++] = c;
    if (n == kLineLength) {  // a longer line is cut; the rest reads as the next line
      line[n] = 0;
      ParseLine(*s, line);
      n = 0;
    }
  }
  if (n > 0) {
    line[n] = 0;
    ParseLine(*s, line);
  }
  // A block left open ends with its text.
  s->active = true;
  s->sectionHash = 0;
  return 0;
}
