// Host files and folders on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/event_trace.h"

namespace vkt::platform {
namespace {

// Kept per thread, so a failure on one thread does not overwrite what another is about to ask for.
// Fail and Succeed set both values together.
thread_local FileError t_lastError = FileError::None;
thread_local int t_lastErrno = 0;

// Groups the numbers by what a caller can do about them: a read-only file system counts as Access,
// and a spent quota or a file grown too large as NoSpace.
FileError MapErrno(int e) {
  switch (e) {
    case 0: return FileError::None;
    case ENOENT: return FileError::NotFound;
    case EEXIST: return FileError::Exists;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::Access;
    case ENOTEMPTY: return FileError::NotEmpty;
    case ENOTDIR: return FileError::NotDirectory;
    case EISDIR: return FileError::IsDirectory;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return FileError::NoSpace;
    case EIO: return FileError::Io;
    default: return FileError::Other;
  }
}

// Takes the number as an argument, so that a caller can save it, clean up with calls that may
// change errno, and still report the first cause.
void Fail(int e) {
  t_lastErrno = e;
  t_lastError = MapErrno(e);
}
void FailErrno() { Fail(errno); }
void Succeed() {
  t_lastErrno = 0;
  t_lastError = FileError::None;
}
// Records the outcome of a system call that returns 0 on success.
bool Outcome(int result) {
  if (result != 0) {
    FailErrno();
    return false;
  }
  Succeed();
  return true;
}

// A null path becomes the empty string. Each '\' is turned, so a backslash is always a separator
// here and never part of a name.
std::string Separators(const char* path) {
  std::string p = path ? path : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// lstat looks at the link itself, so a dangling link counts as existing and its name is not
// swapped for another spelling.
bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Finds an entry of `folder` that equals `name` ignoring case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* found) {
  // An empty folder is the start of a relative path, hence the current folder.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (struct dirent* entry = ::readdir(dir)) {
    // The first match in the folder's own listing order wins, and that order is not sorted.
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      *found = entry->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}

// The path with separators turned to '/' and each missing component replaced
// by the entry that matches it ignoring case.
std::string Resolve(const char* path) {
  std::string p = Separators(path);
  // A path that exists as written is returned without a walk, so an exact spelling wins over
  // entries that differ only in case.
  if (p.empty() || Exists(p)) return p;
  std::string result = p[0] == '/' ? "/" : "";
  // Set at the first component without a match. There is no folder to search below it, so the rest
  // is kept as given, which lets the creating calls pass new names. With only "data/maps" on disk,
  // "Data\Maps\New.txt" becomes "data/maps/New.txt".
  bool missing = false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string component = p.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing slashes give empty components; the leading one is already in
    // result.
    if (component.empty()) continue;
    std::string candidate = result;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    if (!missing && component != "." && component != ".." && !Exists(candidate + component)) {
      std::string found;
      if (MatchInFolder(result, component, &found)) {
        component = found;
      } else {
        missing = true;
      }
    }
    result = candidate + component;
  }
  // The walk drops a trailing slash; it is put back because system calls treat "name/" as a
  // folder.
  if (p.size() > 1 && p.back() == '/' && result.back() != '/') result += '/';
  return result;
}

}  // namespace

FileError FileLastError() { return t_lastError; }
int FileLastErrno() { return t_lastErrno; }

int FileOpen(const char* path, unsigned flags) {
  std::string p = Resolve(path);
  int access = O_RDONLY;
  if ((flags & FILE_OPEN_READ) && (flags & FILE_OPEN_WRITE)) {
    access = O_RDWR;
  } else if (flags & FILE_OPEN_WRITE) {
    access = O_WRONLY;
  }
  // Close-on-exec keeps the descriptor out of programs that this process starts.
  int common = O_CLOEXEC | access;
  if (flags & FILE_OPEN_APPEND) common |= O_APPEND;
  if (flags & FILE_OPEN_NOFOLLOW) common |= O_NOFOLLOW;
  mode_t mode = (flags & FILE_OPEN_PRIVATE) ? 0600 : 0666;
  int fd = -1;
  if (flags & FILE_OPEN_CREATE) {
    // A new file is made exclusively, so a link planted under its name is never followed into.
    fd = ::open(p.c_str(), common | O_CREAT | O_EXCL, mode);
    // Reached when the name is already taken. This second open has no O_CREAT, so it creates
    // nothing, and truncation matters only here, as a file just made is empty. With
    // FILE_OPEN_EXCLUSIVE the EEXIST stands and is reported below.
    if (fd < 0 && errno == EEXIST && !(flags & FILE_OPEN_EXCLUSIVE))
      fd = ::open(p.c_str(), common | ((flags & FILE_OPEN_TRUNCATE) ? O_TRUNC : 0));
  } else {
    fd = ::open(p.c_str(), common | ((flags & FILE_OPEN_TRUNCATE) ? O_TRUNC : 0));
  }
  if (fd < 0) {
    FailErrno();
    return -1;
  }
  struct stat st;
  // The system lets a folder be opened for reading; here that is turned into an EISDIR failure.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(EISDIR);
    return -1;
  }
  Succeed();
  TraceOpen(p.c_str());
  return fd;
}

// Loops because one read may return less than asked, as pipes do. An error after some bytes
// returns their count and leaves the error recorded, so after a short count FileLastError tells a
// failure from the end of the file, which records None.
int64_t FileRead(int fd, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno();
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  Succeed();
  return static_cast<int64_t>(done);
}

// Works like FileRead but leaves the descriptor's position alone, so reads at different offsets do
// not disturb each other. The offset moves on with done after each partial read.
int64_t FilePread(int fd, void* buffer, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno();
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  Succeed();
  return static_cast<int64_t>(done);
}

int64_t FileWrite(int fd, const void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno();
      return done ? static_cast<int64_t>(done) : -1;
    }
    // Repeating a write that moves nothing could loop without end, so it is recorded as a full
    // device and the count so far is returned, which may be 0.
    if (n == 0) {
      Fail(ENOSPC);
      return static_cast<int64_t>(done);
    }
    done += static_cast<size_t>(n);
  }
  Succeed();
  return static_cast<int64_t>(done);
}

int64_t FileSeek(int fd, int64_t offset, int origin) {
  // Any origin other than 0 or 1 counts from the end.
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(fd, offset, whence);
  if (at < 0) {
    FailErrno();
    return -1;
  }
  Succeed();
  return at;
}

bool FileTruncateHandle(int fd, int64_t length) {
  return Outcome(::ftruncate(fd, length));
}

bool FileSync(int fd) {
  // Pipes and character devices keep nothing to make durable: that is not a failure.
  int result = ::fsync(fd);
  if (result != 0 && errno == EINVAL) result = 0;
  return Outcome(result);
}

bool FileClose(int fd) {
  return Outcome(::close(fd));
}

bool FileStat(const char* path, FileInfo* info) {
  struct stat st;
  // stat follows links, so the answer describes the target and a dangling link fails.
  if (::stat(Resolve(path).c_str(), &st) != 0) {
    FailErrno();
    return false;
  }
  info->isDirectory = S_ISDIR(st.st_mode);
  info->size = st.st_size;
  // 5 seconds and 250000000 nanoseconds give 5250.
  info->lastWriteMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  Succeed();
  return true;
}

bool FileIsDirectory(const char* path) {
  FileInfo info;
  return FileStat(path, &info) && info.isDirectory;
}

bool FileIsRegular(const char* path) {
  FileInfo info;
  return FileStat(path, &info) && !info.isDirectory;
}

bool FileIsReadable(const char* path) {
  std::string p = Resolve(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    FailErrno();
    return false;
  }
  if (!S_ISREG(st.st_mode)) return false;
  // access answers for the real user and group, not the effective ones.
  return Outcome(::access(p.c_str(), R_OK));
}

bool FileRename(const char* from, const char* to) {
  // The target is resolved too: renaming "new.tmp" to "Save.dat" beside an existing "save.dat"
  // replaces that file and keeps its spelling.
  return Outcome(::rename(Resolve(from).c_str(), Resolve(to).c_str()));
}

bool FileUnlink(const char* path) {
  std::string p = Resolve(path);
  struct stat st;
  // lstat lets a link to a folder be unlinked as a link, while a real folder is refused with the
  // same EISDIR whatever number the system would give.
  if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  return Outcome(::unlink(p.c_str()));
}

bool DirMake(const char* path, bool privateMode) {
  // Since an existing name is matched in any case, making "Saves" beside "saves" fails as Exists.
  // Only the last component is made, so its parent must be there, and the umask still applies to
  // the mode.
  std::string p = Resolve(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return Outcome(::mkdir(p.c_str(), privateMode ? 0700 : 0777));
}

bool DirRemove(const char* path) {
  std::string p = Resolve(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (::rmdir(p.c_str()) != 0) {
    // Linux reports a folder that still holds entries as EEXIST or ENOTEMPTY.
    Fail(errno == EEXIST ? ENOTEMPTY : errno);
    return false;
  }
  Succeed();
  return true;
}

bool DirRemoveTree(const char* path) {
  // Uses Separators and not Resolve, so a deletion never lands on a folder whose name matches only
  // when case is ignored.
  std::string p = Separators(path);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) {
    FailErrno();
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return ::unlink(p.c_str()) == 0;
  // A folder that cannot be listed still goes on to rmdir, which succeeds if it is empty.
  if (DIR* dir = ::opendir(p.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
      // The result is not looked at here: an entry that stays makes the rmdir below fail, and that
      // failure passes up through each level.
      DirRemoveTree((p + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
  }
  return Outcome(::rmdir(p.c_str()));
}

// The target is made by FileOpen with the default mode, so the source's permissions are not
// carried over.
bool FileCopyExclusive(const char* from, const char* to) {
  int in = FileOpen(from, FILE_OPEN_READ);
  if (in < 0) return false;
  int out = FileOpen(to, FILE_OPEN_WRITE | FILE_OPEN_CREATE | FILE_OPEN_EXCLUSIVE);
  if (out < 0) {
    // Saved first and recorded again after the cleanup. The plain close is used because FileClose
    // would replace the recorded error with its own outcome.
    int e = t_lastErrno;
    ::close(in);
    Fail(e);
    return false;
  }
  char buffer[16384];
  bool ok = true;
  for (;;) {
    int64_t n = FileRead(in, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // A short write counts as a failure too, since the copy would lack bytes.
    if (FileWrite(out, buffer, static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  int e = t_lastErrno;
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts. The test of ok
  // keeps the number of an earlier failure.
  if (::close(out) != 0 && ok) {
    e = errno;
    ok = false;
  }
  if (!ok) {
    // Nothing half-copied is left behind.
    ::unlink(Resolve(to).c_str());
    // EIO stands in when no number was recorded, so that a failed copy never reads as None.
    Fail(e ? e : EIO);
    return false;
  }
  Succeed();
  return true;
}

bool DirSync(const char* path) {
  // O_DIRECTORY makes anything but a folder fail with ENOTDIR.
  int fd = ::open(Resolve(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    FailErrno();
    return false;
  }
  bool ok = ::fsync(fd) == 0;
  // Recorded before the close, which could change errno.
  if (!ok) FailErrno();
  ::close(fd);
  if (ok) Succeed();
  return ok;
}

// Owns the open directory stream. Callers see only the declared name, so DirClose must release
// both the stream and this object.
struct DirList {
  DIR* dir;
};

DirList* DirOpen(const char* path) {
  std::string p = Resolve(path);
  DIR* dir = ::opendir(p.empty() ? "." : p.c_str());
  if (!dir) {
    FailErrno();
    return nullptr;
  }
  Succeed();
  return new DirList{dir};
}

bool DirNext(DirList* list, char* name, size_t size) {
  // A null list simply has no entries, so a loop over a failed DirOpen ends at once.
  if (!list) return false;
  while (struct dirent* entry = ::readdir(list->dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    // With size 0 the entry is reported without its name. strncpy adds no terminator when the name
    // fills the buffer, hence the explicit one: "level" with size 4 gives "lev", and the call
    // still returns true.
    if (size) {
      std::strncpy(name, entry->d_name, size - 1);
      name[size - 1] = '\0';
    }
    return true;
  }
  return false;
}

void DirClose(DirList* list) {
  if (!list) return;
  ::closedir(list->dir);
  delete list;
}

bool PathResolve(const char* path, char* out, size_t size) {
  std::string p = Resolve(path);
  // The size includes the terminator: "/data/map" has 9 bytes and needs 10. When it does not fit,
  // out is left untouched.
  if (p.size() + 1 > size) return false;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return true;
}

int64_t VolumeFreeBytes(const char* path) {
  struct statvfs vs;
  if (::statvfs(Resolve(path).c_str(), &vs) != 0) {
    FailErrno();
    return -1;
  }
  Succeed();
  // f_bavail counts the blocks an ordinary user may take, without the reserve for root. It is in
  // units of f_frsize: 1000 blocks of 4096 bytes give 4096000.
  return static_cast<int64_t>(vs.f_bavail) * static_cast<int64_t>(vs.f_frsize);
}

int64_t VolumeTotalBytes(const char* path) {
  struct statvfs vs;
  if (::statvfs(Resolve(path).c_str(), &vs) != 0) {
    FailErrno();
    return -1;
  }
  Succeed();
  return static_cast<int64_t>(vs.f_blocks) * static_cast<int64_t>(vs.f_frsize);
}

namespace {

// The mark inside a temporary folder whose owner holds a lock on the folder
// while it runs. The lock is taken before the mark is made, so a folder that
// shows the mark and whose lock is free has lost its owner.
constexpr char kTempHeldMark[] = ".vkt-held";

// Creation and stale removal both ask here, so they look in the same folder as long as TMPDIR is
// the same for both runs. An empty TMPDIR counts as unset.
const char* TempBase() {
  const char* base = ::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

// The prefix and exactly the six letters and digits mkdtemp puts after it.
bool TempNameOwn(const char* name, const char* prefix) {
  const size_t length = std::strlen(prefix);
  // The exact length keeps a short prefix from claiming longer names: "vkt-" takes "vkt-a1B2c3"
  // but not "vkt-cache-a1B2c3".
  if (std::strncmp(name, prefix, length) != 0 || std::strlen(name) != length + 6) return false;
  for (const char* at = name + length; *at; ++at)
    if (!((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'z') || (*at >= 'A' && *at <= 'Z'))) return false;
  return true;
}

}  // namespace

bool TempFolderCreate(const char* namePrefix, char* out, size_t size, int* hold) {
  // Set before the first return, so that the caller can test it after any outcome.
  if (hold) *hold = -1;
  std::string pattern = std::string(TempBase()) + "/" + namePrefix + "XXXXXX";
  if (pattern.size() + 1 > size) return false;
  std::memcpy(out, pattern.c_str(), pattern.size() + 1);
  if (!::mkdtemp(out)) {  // mkdtemp makes the folder with mode 0700
    FailErrno();
    out[0] = '\0';
    return false;
  }
  Succeed();
  if (!hold) return true;
  // Without the lock or the mark the folder is still this process's; it is
  // only never taken for a stale one.
  const int fd = ::open(out, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  // The lock belongs to the open descriptor and goes when that is closed, which the system does at
  // the end of the process. Close-on-exec keeps a started program from holding it longer.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  // Made relative to the locked descriptor, so the mark lands in that very folder whatever its
  // path names by now.
  const int mark = ::openat(fd, kTempHeldMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (mark >= 0) ::close(mark);
  *hold = fd;
  return true;
}

int TempFoldersStaleRemove(const char* namePrefix) {
  const char* base = TempBase();
  DIR* dir = ::opendir(base);
  if (!dir) return 0;
  // New files belong to the effective user, so ownership is compared with that id.
  const uid_t self = ::geteuid();
  int removed = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    if (!TempNameOwn(entry->d_name, namePrefix)) continue;
    // A link in the folder's place is never followed, and only a private
    // folder of this user that carries the mark is looked into.
    const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // folder describes what was opened, mark the file inside it, and again what the name leads to
    // once the lock is held. The same device and inode in folder and again show that the name was
    // not given to another folder in between.
    struct stat folder, mark, again;
    // The mask keeps the setuid, setgid and sticky bits, so the mode must be exactly 0700; 0755
    // and 01700 are both passed over.
    const bool ours = ::fstat(fd, &folder) == 0 && folder.st_uid == self && (folder.st_mode & 07777) == 0700 &&
                      ::fstatat(fd, kTempHeldMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
                      mark.st_uid == self;
    // Its owner holds the lock until it ends, however it ends; taken here,
    // the folder is still the one under that name, and another run looking
    // at the same time finds the lock held.
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(::dirfd(dir), entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == folder.st_dev &&
        again.st_ino == folder.st_ino && DirRemoveTree((std::string(base) + "/" + entry->d_name).c_str()))
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

bool CurrentFolder(char* out, size_t size) {
  // A buffer too small for the path fails with ERANGE.
  if (!::getcwd(out, size)) {
    FailErrno();
    return false;
  }
  return true;
}

bool ProgramFolder(char* out, size_t size) {
  char buffer[PATH_MAX];
  // readlink adds no terminator and returns the length, so one byte is kept free for it.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) {
    FailErrno();
    return false;
  }
  buffer[n] = '\0';
  // "/opt/app/run" is cut to "/opt/app". For "/run" the slash is the first byte and stays, giving
  // "/" and not an empty string.
  char* slash = std::strrchr(buffer, '/');
  if (slash == buffer) slash[1] = '\0';
  else if (slash) *slash = '\0';
  if (std::strlen(buffer) + 1 > size) return false;
  std::strcpy(out, buffer);
  return true;
}

}  // namespace vkt::platform
