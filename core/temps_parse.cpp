// The text parsers of TTemps.
#include <cmath>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/temps.h"

namespace {

// Two-digit years of the parsers: 0-50 are 2000-2050, 51-99 are 1951-1999.
int ExpandYear(int year) {
  if (year >= 100) return year;
  return year <= 50 ? 2000 + year : 1900 + year;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool YearInRange(int year) { return InRange(year, TTemps::kMinYear, TTemps::kMaxYear); }

}  // namespace

namespace {

bool Digitos(const char* s, int i, int n, int& v) {
  v = 0;
  for (int j = i; j < i + n; ++j) {
    if (s[j] < '0' || s[j] > '9') return false;
    v = v * 10 + (s[j] - '0');
  }
  return true;
}

}  // namespace

int TTemps::ParseTime(const DString& text) {
  // The common "hh:mm:ss" (every point line of a track file has one) without
  // splitting the text; the same result as the general form below.
  if (text.Length() == 8 && text.CharAt(2) == ':' && text.CharAt(5) == ':') {
    int h, m, s;
    const char* t = text.Text();
    if (Digitos(t, 0, 2, h) && Digitos(t, 3, 2, m) && Digitos(t, 6, 2, s)) {
      hour = h;
      minute = m;
      seconds = static_cast<float>(s);
      return hour <= 23 && minute <= 59 && s < 60 ? 1 : 0;
    }
  }
  DString rest(text);
  const bool negative = rest.CharAt(0) == '-';
  if (negative) rest.DropFirst(1);
  rest.Trim();
  Vector<DString> fields;
  SplitFields(rest.Text(), ":", fields, 3);
  if (fields.Count() < 3) return 0;
  hour = fields[0].ToInt();
  // A second minus is no time (and negating the lowest int would overflow).
  if (negative && hour < 0) return 0;
  if (negative) hour = -hour;
  minute = fields[1].ToInt();
  const double s = fields[2].ToDouble();
  const bool second_ok = s >= 0 && s < 60;  // false for not-a-number too
  seconds = std::fabs(s) < 1e30 ? static_cast<float>(s) : 0.0f;  // what a float holds
  // The minus belongs to the hour; a negative minute or second is no time.
  return hour <= 23 && InRange(minute, 0, 59) && second_ok ? 1 : 0;
}

int TTemps::ParseDate(const DString& text) {
  Vector<DString> fields;
  SplitFields(text.Text(), "-/.", fields, 3);
  if (fields.Count() < 3) return 0;
  day = fields[0].ToInt();
  month = fields[1].ToInt();
  year = fields[2].ToInt();
  if (day <= 0 || month <= 0) return 0;
  if (month > 12 && day <= 12) {  // written month first
    const int m = day;
    day = month;
    month = m;
  }
  year = ExpandYear(year);
  return month <= 12 && day <= 31 && YearInRange(year) ? 1 : 0;
}

int TTemps::ParseDateIso(const DString& text) {
  Vector<DString> fields;
  SplitFields(text.Text(), "-/.:", fields, 3);
  if (fields.Count() < 3) return 0;
  year = fields[0].ToInt();
  month = fields[1].ToInt();
  day = fields[2].ToInt();
  if (!InRange(day, 1, 31) || !InRange(month, 1, 12)) return 0;
  year = ExpandYear(year);
  return YearInRange(year) ? 1 : 0;
}

int TTemps::ParseDateMon(const DString& text) {
  // The common "dd-MMM-yy" with an ASCII month name, without copies of its
  // pieces; the same result as the general form below.
  if (text.Length() == 9 && text.CharAt(2) == '-' && text.CharAt(6) == '-') {
    const char* t = text.Text();
    int d, y;
    const auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (Digitos(t, 0, 2, d) && Digitos(t, 7, 2, y) && letra(t[3]) && letra(t[4]) && letra(t[5])) {
      const auto mayuscula = [](char c) { return c >= 'a' ? static_cast<char>(c - 32) : c; };
      day = d;
      month = 0;
      for (int m = 0; m <= 12; ++m) {
        const char* n = MonthName(m);
        if (n[0] == mayuscula(t[3]) && n[1] == mayuscula(t[4]) && n[2] == mayuscula(t[5]) && n[3] == '\0') {
          month = m;
          break;
        }
      }
      if (month == 0) return 0;
      year = y;
      if (day <= 0) return 0;
      year = ExpandYear(year);
      return day <= 31 && YearInRange(year) ? 1 : 0;
    }
  }
  day = text.Substring(0, 2).ToInt();
  const DString name = text.Substring(3, 6);
  month = 0;
  for (int m = 0; m <= 12; ++m) {
    if (name.EqualsNoCase(MonthName(m))) {
      month = m;
      break;
    }
  }
  if (month == 0) return 0;
  year = text.Substring(7, text.Length()).ToInt();
  if (day <= 0) return 0;
  year = ExpandYear(year);
  return day <= 31 && YearInRange(year) ? 1 : 0;
}

int TTemps::ParseDateTimeIso(const DString& text, const char* separators) {
  Vector<DString> fields;
  SplitFields(text.Text(), separators, fields, 6);
  if (fields.Count() < 6) return 0;
  year = fields[0].ToInt();
  month = fields[1].ToInt();
  day = fields[2].ToInt();
  hour = fields[3].ToInt();
  minute = fields[4].ToInt();
  const int second = fields[5].ToInt();
  seconds = static_cast<float>(second);
  if (!InRange(day, 1, 31) || !InRange(month, 1, 12)) return 0;
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 60)) return 0;
  year = ExpandYear(year);
  if (!YearInRange(year)) return 0;
  // A leap second (hh:mm:60) reads as the first second of the next minute.
  if (second == 60) Normalize();
  return 1;
}

namespace {

// The text after the first blank, or false when there is none.
bool TimePart(const DString& text, DString& time) {
  const int blank = text.FindChar(' ');
  if (blank < 0) return false;
  time = text.Substring(blank + 1, text.Length());
  return true;
}

}  // namespace

int TTemps::ParseDateTime(const DString& text) {
  DString time;
  const int date = ParseDate(text);
  if (!TimePart(text, time)) return 0;
  return ParseTime(time) && date ? 1 : 0;
}

int TTemps::ParseDateMonTime(const DString& text) {
  DString time;
  const int date = ParseDateMon(text);
  if (!TimePart(text, time)) return 0;
  return ParseTime(time) && date ? 1 : 0;
}
