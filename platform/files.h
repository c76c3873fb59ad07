// Host files and folders. Paths may use '\' or '/' as separators; a path
// component whose exact name is missing is matched case-insensitively against
// the folder's entries, since data names files in any case.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

// Why the last call on this thread failed.
enum class FileError { None, NotFound, Exists, Access, NotEmpty, NotDirectory, IsDirectory, NoSpace, Io, Other };
FileError FileLastError();
int FileLastErrno();  // the raw operating-system number, for messages

enum FileOpenFlags : unsigned {
  FILE_OPEN_READ = 0x1,
  FILE_OPEN_WRITE = 0x2,
  FILE_OPEN_CREATE = 0x4,
  FILE_OPEN_TRUNCATE = 0x8,
  FILE_OPEN_APPEND = 0x10,
  FILE_OPEN_EXCLUSIVE = 0x20,  // fail when the file exists
  FILE_OPEN_NOFOLLOW = 0x40,   // never follow a symbolic link in the last component
  FILE_OPEN_PRIVATE = 0x80,    // created files get mode 0600 instead of 0666 & umask
};

// A file descriptor, or -1 on failure. A create never follows a link planted
// under the new name: it is made with O_EXCL and an existing file is opened apart.
int FileOpen(const char* path, unsigned flags);
// Both return the bytes moved (short only at end of file or on failure), or -1.
int64_t FileRead(int fd, void* buffer, size_t size);
int64_t FilePread(int fd, void* buffer, size_t size, int64_t offset);
// Writes everything unless the device refuses; returns the bytes written or -1 when none were.
int64_t FileWrite(int fd, const void* buffer, size_t size);
// origin 0 start, 1 current, 2 end; the new position or -1.
int64_t FileSeek(int fd, int64_t offset, int origin);
bool FileTruncateHandle(int fd, int64_t length);
bool FileSync(int fd);
bool FileClose(int fd);

struct FileInfo {
  bool isDirectory;
  int64_t size;
  int64_t lastWriteMs;  // milliseconds since 1970-01-01 UTC
};
bool FileStat(const char* path, FileInfo* info);
bool FileIsDirectory(const char* path);
bool FileIsRegular(const char* path);
// A regular file this process may open for reading (asked without opening it,
// so a named pipe never blocks the question).
bool FileIsReadable(const char* path);

// Renames, replacing an existing target atomically.
bool FileRename(const char* from, const char* to);
bool FileUnlink(const char* path);
bool DirMake(const char* path, bool privateMode = false);
bool DirRemove(const char* path);
// Removes a folder and everything below it (links are removed, never followed).
bool DirRemoveTree(const char* path);
// Copies a file; fails when the target exists. The copy is a plain writable file.
bool FileCopyExclusive(const char* from, const char* to);
// Flushes a folder's entries to the device, so that a rename in it survives a crash.
bool DirSync(const char* path);

// Entry listing: "." and ".." are skipped.
struct DirList;
DirList* DirOpen(const char* path);
bool DirNext(DirList* list, char* name, size_t size);  // false when no entry is left
void DirClose(DirList* list);

// The on-disk spelling of an existing path, case-insensitively matched; a
// missing tail is kept as given. False when the result does not fit.
bool PathResolve(const char* path, char* out, size_t size);

// Volume sizes of the folder's file system; -1 on failure.
int64_t VolumeFreeBytes(const char* path);
int64_t VolumeTotalBytes(const char* path);

// A new private folder (mode 0700) below the system's temporary folder
// ($TMPDIR, else /tmp), named namePrefix and six random letters and digits.
// With `hold`, the folder is held for this process: *hold is a descriptor
// that locks it (-1 when that failed), kept open while the process uses the
// folder; the lock ends with the process however it ends.
bool TempFolderCreate(const char* namePrefix, char* out, size_t size, int* hold = nullptr);
// Removes the held folders TempFolderCreate made with this prefix whose
// process has ended, and nothing else: not a folder of another user, a link,
// a folder without the hold's mark (made without one, or by another
// program) or one whose owner still runs. The number removed.
int TempFoldersStaleRemove(const char* namePrefix);
bool CurrentFolder(char* out, size_t size);
// The folder that holds the running program.
bool ProgramFolder(char* out, size_t size);

}  // namespace vkt::platform
