/*
 * Turns an uploaded sample report into UTF-8 text. sample_format picks a reader from the file name
 * and the leading bytes, and sample_text sends the data to the plain-text, .docx, PDF or .doc
 * reader. sample_text then refuses text longer than settings.max_text or text that is blank after
 * trimming. decode_plain_text handles plain text: a byte-order mark selects UTF-16 or strict
 * UTF-8, other valid UTF-8 passes unchanged, and anything else is read as Windows-1252.
 */
#include "extract/sample_text.h"

#include <cstdint>

#include "core/text.h"

namespace qf {

namespace {

bool starts_with(std::string_view data, std::string_view prefix) {
  return data.substr(0, prefix.size()) == prefix;
}

// The comparison ignores case and needs at least one character before the extension, so
// "Report.PDF" passes and a name that is only ".pdf" does not.
bool has_extension(std::string_view file_name, std::string_view extension) {
  std::string lower = to_lower(file_name);
  return lower.size() > extension.size() &&
         std::string_view(lower).substr(lower.size() - extension.size()) == extension;
}

// Encodes cp in one to four bytes. Example: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, which is 0xC3
// 0xA9.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp, min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // Continuation bytes 0x80-0xBF and bytes from 0xF8 up cannot start a sequence.
      return false;
    }
    // The n continuation bytes sit at i+1 through i+n, so i+n must be a valid index. A two-byte
    // lead as the last byte gives i+n == size.
    if (i + n >= s.size()) return false;  // the sequence runs past the end
    for (size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

Result<std::string> decode_utf16(std::string_view data, bool little_endian) {
  const Error unreadable{422, "is not readable UTF-16 text"};
  // An odd byte count leaves half a code unit.
  if (data.size() % 2) return unreadable;
  std::string out;
  out.reserve(data.size());
  auto unit = [&](size_t i) {
    auto a = static_cast<unsigned char>(data[i]), b = static_cast<unsigned char>(data[i + 1]);
    return static_cast<uint32_t>(little_endian ? (b << 8 | a) : (a << 8 | b));
  };
  for (size_t i = 0; i < data.size(); i += 2) {
    uint32_t cp = unit(i);
    // A high surrogate must be followed by a low one, and i then skips the low unit. Example: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 2 >= data.size()) return unreadable;
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return unreadable;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return unreadable;
    }
    // A zero unit is refused, just as the byte path below refuses NUL bytes.
    if (cp == 0) return unreadable;
    append_utf8(out, cp);
  }
  return out;
}

// Windows-1252 code points of the bytes 0x80-0x9F; 0 where the code page leaves a byte unused.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

Result<std::string> decode_plain_text(std::string_view data) {
  const Error not_text{422, "is not a text file"};
  // UTF-16 text returns at once, so the NUL test below never sees its zero bytes.
  if (starts_with(data, "\xFF\xFE")) return decode_utf16(data.substr(2), true);
  if (starts_with(data, "\xFE\xFF")) return decode_utf16(data.substr(2), false);
  // The UTF-8 mark is dropped, and the rest must be strict UTF-8 and still pass the NUL test.
  if (starts_with(data, "\xEF\xBB\xBF")) {
    data.remove_prefix(3);
    if (!valid_utf8(data)) return Error{422, "is marked as UTF-8 but is not valid UTF-8"};
  }
  if (data.find('\0') != std::string_view::npos) return not_text;
  if (valid_utf8(data)) return std::string(data);
  // Otherwise each byte is read as Windows-1252. Bytes 0xA0-0xFF equal their code points,
  // 0x80-0x9F come from the table, and the reserve allows for multi-byte output.
  std::string out;
  out.reserve(data.size() + data.size() / 8);
  for (char ch : data) {
    auto c = static_cast<unsigned char>(ch);
    uint32_t cp = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
    // Only unused table slots give 0 here, since NUL bytes were already refused.
    if (cp == 0) return not_text;
    append_utf8(out, cp);
  }
  return out;
}

// The extension only decides acceptance. The leading bytes then choose the reader for any accepted
// name, so "notes.txt" starting with "%PDF-" goes to the PDF reader.
SampleFormat sample_format(std::string_view file_name, std::string_view data) {
  bool accepted = has_extension(file_name, ".txt") || has_extension(file_name, ".docx") ||
                  has_extension(file_name, ".pdf") || has_extension(file_name, ".doc");
  if (!accepted) return SampleFormat::Unsupported;
  if (starts_with(data, "PK\x03\x04")) return SampleFormat::Docx;
  if (starts_with(data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return SampleFormat::Doc;
  if (starts_with(data, "%PDF-")) return SampleFormat::Pdf;
  if (has_extension(file_name, ".txt")) return SampleFormat::Text;
  // A Word or PDF name on content of none of those formats: let the named reader refuse it.
  if (has_extension(file_name, ".docx")) return SampleFormat::Docx;
  if (has_extension(file_name, ".pdf")) return SampleFormat::Pdf;
  // Only a .doc name reaches this line.
  return SampleFormat::Doc;
}

Result<std::string> sample_text(std::string_view file_name, std::string_view data,
                                const ExtractSettings& settings) {
  // A placeholder that every case of the switch overwrites.
  Result<std::string> text = Error{500, "unreachable"};
  switch (sample_format(file_name, data)) {
    case SampleFormat::Unsupported:
      return Error{415, "unsupported file type; upload .txt, .docx, .pdf or .doc files"};
    case SampleFormat::Text:
      text = decode_plain_text(data);
      break;
    case SampleFormat::Docx:
      text = docx_text(data);
      break;
    case SampleFormat::Pdf:
      text = pdf_text(data);
      break;
    case SampleFormat::Doc:
      text = doc_text(data, settings);
      break;
  }
  if (!text) return text;
  // The .doc converter may print up to four times max_text, so this check is what holds every
  // format to max_text.
  if (text->size() > settings.max_text) {
    return Error{422, "holds more than " + std::to_string(settings.max_text) +
                          " bytes of text; a sample report is much shorter"};
  }
  if (trim(*text).empty()) return Error{422, "holds no text"};
  return text;
}

}  // namespace qf
