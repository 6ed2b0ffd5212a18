// textsource: the text of a file as UTF-8 bytes, whatever the file's encoding, for the CSV
// reader.
//
// A byte order mark names the encoding and is not text: EF BB BF UTF-8, FF FE UTF-16 little
// endian, FE FF UTF-16 big endian. A file without one is in the encoding named (UTF-8 unless
// told Windows-1252 or Latin-1, which spreadsheets and older programs save). UTF-8 passes
// through as it is; the others are decoded. A Ctrl-Z (1Ah) that is the last character of the
// file is a DOS end of file, not text. The first place the bytes are not text of their
// encoding (a byte UTF-8 does not have, half a UTF-16 character) is kept as a fault, with its
// line: CR, LF and CR LF each end a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class encoding : uint8_t { utf8, utf16le, utf16be, windows1252, latin1 };

// The encoding --encoding names ("utf-8", "windows-1252", "cp1252", "latin-1", "latin1",
// "iso-8859-1", in any case); false when it names none of them.
bool encodingnamed(std::string_view name, encoding* e);
// Its name in messages: "UTF-8", "UTF-16", "Windows-1252", "Latin-1".
const char* encodingname(encoding e);

class textsource {
  public:
    // The text of f (which stays the caller's), in `named` unless a byte order mark says
    // otherwise.
    textsource(std::FILE* f, encoding named);
    // Text already UTF-8 (a line read before, read again).
    explicit textsource(std::string text);
    textsource(const textsource&) = delete;
    textsource& operator=(const textsource&) = delete;

    // The next byte of the text, EOF at the end (or when reading failed: error()).
    int get() {
        if (rat_ < replay_.size()) return static_cast<unsigned char>(replay_[rat_++]);
        if (at_ < pending_.size()) return static_cast<unsigned char>(pending_[at_++]);
        return more();
    }
    // The text up to the end of its first line outside quotes, given back: get reads it
    // again. For the header row, before the CSV reader knows its separator.
    std::string firstline();

    // The bytes of the file read so far.
    int64_t offset() const { return offset_; }
    // errno of a failed read; 0 when none failed.
    int error() const { return err_; }
    // The encoding read: named, or the byte order mark's.
    encoding read() const { return enc_; }
    bool marked() const { return marked_; }  // a byte order mark named it

    // The first place the bytes are not text of the encoding: its line (from 1), and a
    // few words ("byte FCh"); line 0 while there is none.
    long faultline() const { return faultline_; }
    const std::string& faultwords() const { return faultwords_; }

  private:
    int more();
    int raw();
    void unraw(int b) { rawback_[rawbacks_++] = b; }
    int32_t decode();
    void put(int32_t cp);
    void fault(const std::string& words);
    void countline(int32_t cp);

    std::FILE* f_ = nullptr;
    encoding enc_ = encoding::utf8;
    bool started_ = false, marked_ = false;
    std::string replay_;  // bytes handed out once and given back (firstline)
    size_t rat_ = 0;
    std::string pending_;  // decoded bytes not yet handed out
    size_t at_ = 0;
    int64_t offset_ = 0;
    int err_ = 0;
    int rawback_[4] = {};  // file bytes put back, the last first
    int rawbacks_ = 0;
    int32_t ahead_ = -2;  // a character decoded ahead (after a Ctrl-Z), -2 none
    // UTF-8 passing through: the continuation bytes still due, and the range the next one
    // must lie in.
    int follows_ = 0;
    int lo_ = 0x80, hi_ = 0xBF;
    int lead_ = 0;  // the first byte of the character
    long line_ = 1;
    bool cr_ = false;
    long faultline_ = 0;
    std::string faultwords_;
};
