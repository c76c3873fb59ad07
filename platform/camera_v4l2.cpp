// V4L2 capture through libv4l2: the library converts whatever the device
// sends (YUYV, MJPEG, …) into RGB24; frames stream through mmap buffers and
// a new frame is a non-blocking dequeue that succeeds. The library is opened
// when a camera is first opened: most runs never use one.
#include <dlfcn.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "platform/camera_common.h"

namespace vkt::platform {

namespace {
constexpr int kMaxDevices = 64;

struct V4l2Library {
  // decltype takes the header's signatures without evaluating the names, so the types match and
  // nothing here needs linking against the library.
  decltype(&::v4l2_fd_open) v4l2_fd_open = nullptr;
  decltype(&::v4l2_ioctl) v4l2_ioctl = nullptr;
  decltype(&::v4l2_mmap) v4l2_mmap = nullptr;
  decltype(&::v4l2_munmap) v4l2_munmap = nullptr;
  decltype(&::v4l2_close) v4l2_close = nullptr;
};
V4l2Library g_library;
bool g_opened = false;

// Kept open for the life of the process once opened.
bool Open() {
  // The load is attempted once per process; a failure is remembered too, and later calls return
  // false without trying again.
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen("libv4l2.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto find = [handle](const char* name, auto* out) {
      *out = reinterpret_cast<std::remove_reference_t<decltype(*out)>>(dlsym(handle, name));
      return *out != nullptr;
    };
    // The flag becomes true only if all five symbols were found, so callers that saw Open succeed
    // can use every pointer unchecked.
    g_opened = find("v4l2_fd_open", &g_library.v4l2_fd_open) & find("v4l2_ioctl", &g_library.v4l2_ioctl) &
               find("v4l2_mmap", &g_library.v4l2_mmap) & find("v4l2_munmap", &g_library.v4l2_munmap) &
               find("v4l2_close", &g_library.v4l2_close);
  });
  return g_opened;
}

const V4l2Library& Lib() { return g_library; }
constexpr unsigned kBufferCount = 4;

// Retries only calls interrupted by a signal. Other errors go back to the caller, including the
// EAGAIN that CameraV4l2Poll relies on.
int Control(int fd, unsigned long request, void* argument) {
  int r;
  do r = Lib().v4l2_ioctl(fd, request, argument);
  while (r == -1 && errno == EINTR);
  return r;
}

bool IsCaptureDevice(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  // Probing uses the plain system calls, so counting cameras doesn't load libv4l2.
  int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability caps{};
  bool capture = ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
  // `capabilities` describes the whole physical device, `device_caps` this node alone. Preferring
  // the latter keeps out a camera's extra nodes that can't capture video.
  unsigned bits = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  close(fd);
  return capture && (bits & V4L2_CAP_VIDEO_CAPTURE) && (bits & V4L2_CAP_STREAMING);
}

// The capture devices' paths are /dev/video0 … in order; the index counts capture devices only.
bool DevicePath(int index, char* path, size_t size) {
  int seen = 0;
  for (int n = 0; n < kMaxDevices; ++n) {
    std::snprintf(path, size, "/dev/video%d", n);
    if (!IsCaptureDevice(path)) continue;
    // If video0 and video2 capture but video1 does not, index 1 passes video0, skips video1 and
    // stops at video2, leaving that path in the caller's buffer.
    if (seen++ == index) return true;
  }
  return false;
}
}  // namespace

// Asks for index 0, 1, 2 and so on until one is not found; each question scans the nodes from
// video0 again.
int CameraV4l2Count() {
  char path[32];
  int count = 0;
  while (DevicePath(count, path, sizeof path)) ++count;
  return count;
}

// On failure the device may be left half open, with whatever was acquired recorded in it;
// CameraOpen then calls CameraClose to release it.
bool CameraV4l2Open(CameraDevice* d, int index, int width, int height) {
  char path[32];
  if (!DevicePath(index, path, sizeof path) || !Open()) return false;
  int raw = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return false;
  // Once this succeeds the descriptor belongs to the library and is closed through v4l2_close;
  // until then `raw` must be closed here.
  d->fd = Lib().v4l2_fd_open(raw, 0);
  if (d->fd < 0) {
    close(raw);
    return false;
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = unsigned(width);
  format.fmt.pix.height = unsigned(height);
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  // The driver may adjust the request and still report success, so the returned format is checked
  // and its size taken over.
  if (Control(d->fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) return false;
  d->width = int(format.fmt.pix.width);
  d->height = int(format.fmt.pix.height);
  if (d->width <= 0 || d->height <= 0 || format.fmt.pix.bytesperline < unsigned(d->width) * 3) return false;
  d->frame.assign(size_t(d->width) * size_t(d->height) * 3, 0);
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (Control(d->fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return false;
  // The driver may grant a different number than asked for, so the loop follows the returned
  // count.
  for (unsigned i = 0; i < request.count; ++i) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = i;
    if (Control(d->fd, VIDIOC_QUERYBUF, &buffer) != 0) return false;
    void* start = Lib().v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, d->fd, buffer.m.offset);
    if (start == MAP_FAILED) return false;
    // Recorded before the buffer is queued, so that a failure on the next line still leaves the
    // mapping where CameraV4l2Close can unmap it.
    d->buffers.push_back({start, buffer.length});
    if (Control(d->fd, VIDIOC_QBUF, &buffer) != 0) return false;
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Control(d->fd, VIDIOC_STREAMON, &type) != 0) return false;
  d->streaming = true;
  d->pitch = format.fmt.pix.bytesperline;  // rows may be padded
  return true;
}

// Works on a partly opened device too: each step depends on what was recorded. Streaming stops
// before the buffers are unmapped, and the descriptor goes last because stopping needs it.
void CameraV4l2Close(CameraDevice* d) {
  if (d->streaming) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Control(d->fd, VIDIOC_STREAMOFF, &type);
  }
  for (CameraDevice::Buffer& b : d->buffers) Lib().v4l2_munmap(b.start, b.length);
  d->buffers.clear();
  if (d->fd >= 0) Lib().v4l2_close(d->fd);
  d->fd = -1;
}

bool CameraV4l2Poll(CameraDevice* d) {
  if (!d->streaming) return false;
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (Control(d->fd, VIDIOC_DQBUF, &buffer) != 0) return false;  // EAGAIN: nothing new
  bool good = buffer.index < d->buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR);
  // The last row needs no padding after it. For 640 x 480 with a pitch of 2048, a frame must hold
  // 2048 * 479 + 1920 = 982912 bytes.
  size_t pitch = d->pitch;
  size_t row = size_t(d->width) * 3;
  // A frame is taken only when it holds every row; a short one is dropped.
  if (good && buffer.bytesused >= pitch * size_t(d->height - 1) + row) {
    const auto* from = static_cast<const uint8_t*>(d->buffers[buffer.index].start);
    // Drops the row padding, so `frame` is tightly packed. The copy must finish before the buffer
    // is queued again, when the driver may overwrite it.
    for (int y = 0; y < d->height; ++y) std::memcpy(d->frame.data() + row * size_t(y), from + pitch * size_t(y), row);
  } else {
    good = false;
  }
  // Rejected buffers go back as well, or the driver would run out of them and the stream would
  // stall. `frame` then still holds the previous picture.
  Control(d->fd, VIDIOC_QBUF, &buffer);
  return good;
}

}  // namespace vkt::platform
