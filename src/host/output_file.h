#pragma once
// Every file a run writes (the sound, the snapshots, the state dump, the key
// record, the window's screenshots) goes through here. It is written as a
// new file of its own beside the target, created exclusively and never
// through a symbolic link, and renamed over the target only when it is
// complete: nothing is written in place, an interrupted run never leaves
// half a file, and a link planted where the temporary file goes redirects
// nothing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// The message names the file and the reason.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws OutputError when `path` cannot become an output: its directory is
// missing or not writable, or the path names something that is not a
// regular file (a directory, a device such as /dev/full) or a file that is
// read-only. Run before the game starts, so that a bad output path costs no
// game.
void checkOutputPath(const std::string& path);

class OutputFile {
  public:
    // Checks the path (as checkOutputPath) and creates the temporary file
    // `path`.XXXXXX, exclusively and never through a link (O_CREAT | O_EXCL |
    // O_NOFOLLOW; CREATE_NEW on Windows). A file that is replaced keeps its
    // permission bits. Throws OutputError.
    explicit OutputFile(std::string path);
    // Not committed: the temporary file goes, the target stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Every byte is written or the call throws OutputError.
    void write(const void* data, std::size_t bytes);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // Closes the temporary file and renames it over the target. Throws
    // OutputError (the temporary file is removed then).
    void commit();

    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temp_; }

  private:
    [[noreturn]] void fail(const std::string& what, int error);

    std::string path_;
    std::string temp_;
    // The system's descriptor (POSIX) or handle (Windows); -1 for none.
    std::intptr_t file_ = -1;
    bool committed_ = false;
};

}  // namespace host
