// The one text reader of eqtune and devplace: the PLA file, pld.opt and the
// 82x data files are read through it line by line and word by word. It also
// finds the directory that holds the data files and can echo what it reads
// into the report.
//
// There is one reader state per program (one open file at a time). A reader
// that must look into another file while the PLA file is open saves the
// position (GetPosition) and the echo flag, closes, reads the other file, and
// reopens and repositions the PLA file.
//
// Shared layout of the text data files: the first line carries the revision
// mark "(V3.22)"; a section begins at a word that starts with '$', followed by
// its name; the name "!EOF!" ends the sections; statements begin with the
// word "!" and a keyword; word lists end with the word ";".
#pragma once

#include <cstdint>
#include <string>

class STR_LIST;

// The revision mark that the first line of every data file carries.
extern const char* const DataFileRevision;  // "(V3.22)"

// A place in the open file: the offset of a line's start and the word
// position in that line.
struct ReadFpos {
    int64_t offset = 0;
    int32_t wordPos = 0;
};

// What a reader keeps of the PLA file while it looks into a data file.
struct ReaderBookmark {
    int open = 0;
    ReadFpos position;
    int echo = 0;
    int echoCount = 0;  // the message count at the last echoed line
};

class ReadFile {
public:
    // The longest line delivered at once; a longer physical line is split
    // after its last complete word and the rest comes as a line of its own.
    static const int MaxLineLength = 4095;

    // Separators: NUL, tab, line feed, carriage return, Ctrl-Z and blank.
    static bool IsSeparator(int c);

    // Cuts the last element of a path at its first '.' (the directories are
    // left alone).
    static void StripExtension(std::string& name);
    // 1 when the file can be opened for reading (directories do not count).
    static int FileExists(const char* name);

    // The directory prefix under which data files are opened: the "-path"
    // directory, else the current directory when it holds fileName, else the
    // first PATH directory (split on ':' and ';') that holds it, else the
    // current directory. Found once; every later call returns the same prefix,
    // whatever file it asks for. The prefix ends in '/' unless it is empty.
    static std::string FindDataPath(const char* fileName);
    // The "-path" option; null or "" forgets the directory, so that the next
    // FindDataPath searches again.
    static void SetDataPath(const char* directory);

    // Opens the file and reads its first line: 1 when a line was read, -1 for
    // an empty file, 0 when it cannot be opened (error 0 "Can not open file
    // %s."). A file still open is closed first.
    static int Open(const char* name, int echo);
    static void Close();
    static int IsOpen();

    // Reads the next line; 0 at the end of the file (or with no file open).
    static int ReadLine();
    // The current line and the word position in it.
    static const std::string& GetLine();
    static int LineContains(const char* text);
    // 1 when the current line (the first line of a data file just opened)
    // holds the revision mark; otherwise the warning "Revision (V3.22) of data
    // file <name> is not being used." (warning 6 in eqtune, 8 in devplace) and 0.
    static int CheckRevision(const char* fileName);

    static int GetEcho();
    static void SetEcho(int flag);
    static int ToggleEcho();  // returns the new state

    // The current line's offset and word position.
    static ReadFpos GetPosition();
    // Returns to a remembered place: seeks to the line, reads it again and
    // restores the word position. Without an argument, the place of the last
    // GetPosition.
    static void SetPosition(const ReadFpos& position);
    static void SetPosition();

    // Makes a text the current line, word position 0 (to scan a text word by
    // word); the file position is not changed.
    static void SetLineText(const char* text);
    static void SaveLine();
    static void RestoreLine();

    // Words and characters; all continue across line ends, reading further
    // lines as needed (any number of blank lines is crossed).
    // 0, or -1 at the end of the file.
    static int SkipWhiteSpace();
    // The next word; 0 at the end of the file (word unchanged), else 1.
    static int GetWord(std::string& word);
    // The next character; 0 at the end of a line (the next line is read), -1
    // at the end of the file.
    static int GetChar();
    // Advances to the next occurrence of c (c = 0: the end of the current
    // line), then moves the word position by offset; -1 at the end of the file.
    static int SkipTo(int c, int offset);
    // The rest of the current line without leading and trailing separators;
    // the word position moves to the end of the line.
    static std::string GetRestOfLine();

    // The number of the current line in the open file (1 for the first; 0
    // with no file open).
    static int LineNumber();
    // A number of a data file: an optional sign and decimal digits, whose
    // value lies from low to high. 1 with the value; anything else is
    // internal error 7 "Bad number '%s' in %s, keyword %s." naming the word,
    // the open file with its current line, and the keyword, and 0 (value 0).
    static int Number(const std::string& word, const char* keyword, int& value, long long low = -2147483647LL - 1,
                      long long high = 2147483647LL);
    // The same for a file the user writes (the placement file read back):
    // the refusal is error "Bad number '%s' in %s, keyword %s." (eqtune's 37,
    // devplace's 116), a fault of the file, not of the program.
    static int UserNumber(const std::string& word, const char* keyword, int& value, long long low = -2147483647LL - 1,
                          long long high = 2147483647LL);
    // The bad numbers reported so far in the run: a table that a bad number
    // left out of range is refused without a second message for it.
    static int BadNumbers();

    // Skips from section head to section head (a word that starts with '$',
    // anywhere in the text) to the one whose name, the word after it, equals
    // name without regard to case: 1 with the reader just behind the name; 0 at
    // the end mark "!EOF!" or the end of the file.
    static int FindSection(const char* name);

    // Copies a text file line by line up to its first empty line, each line
    // written with a line feed. 1 on success; 0 when a file cannot be opened
    // (error 0 "Can not open file %s."). A short write ends the run (status 1).
    static int CopyTextFile(const char* source, const char* destination);

    // Interrupting the open file: SuspendFile saves its position and the echo
    // flag and closes it; ResumeFile reopens the file by name without echo,
    // returns to the saved place and restores the echo flag (nothing when no
    // file was open).
    static ReaderBookmark SuspendFile();
    static void ResumeFile(const ReaderBookmark& bookmark, const char* name);

    // Forgets everything (file, line, echo, data directory): a fresh run in
    // one process (tests).
    static void ResetState();
};

// A word and a keyword compare without regard to case.
bool SameText(const std::string& word, const char* keyword);

// Readers of lists from the open file.
// A count n, then n integers, as a new counted integer list (delete[]). With
// strict set, the words up to ";" follow; each of them is internal error 0.
// A value word that is no number (ReadFile::Number) is refused naming the
// keyword, except a comment word (a double quote first), which reads as 0;
// after a bad count the list is empty and its words up to ";" are passed over.
int* CopyIntList(int strict, const char* keyword = "");
// Words up to the word ";" (not included) as a new STR_LIST.
STR_LIST* CopyWordList();
// Numbers separated by ',' ("3..5" stands for 3, 4, 5) as a new array of
// size integers (delete[]); entries not filled stay 0. A number beyond the
// int range is refused as ReadFile::Number refuses it, naming the keyword.
int* GetSignalList(const char* text, int size, const char* keyword = "GetSignalList");
