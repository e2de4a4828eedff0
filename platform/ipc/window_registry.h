#ifndef VELMORI_PLATFORM_IPC_WINDOW_REGISTRY_H_
#define VELMORI_PLATFORM_IPC_WINDOW_REGISTRY_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmori {

// Programs find one another by a window's class and caption. A program
// "holds a window" by holding a lock on a file named after the class and
// caption in the run folder's "windows" folder; the window exists exactly
// as long as some process holds that lock, so a program that crashed leaves
// nothing that counts. Class and caption compare without regard to ASCII
// case; any text is safe as a caption, it never names a path.
//
// Several processes may hold the same window at once, as several windows
// may share a caption. The folder, the lock files and the sockets are this
// account's alone, so no other account can hold, fake or call our windows.
class WindowHold {
 public:
  // Holds the window until the object is destroyed. With `on_foreground`,
  // the hold also takes requests to come to the front; the owner hands them
  // to the callback by calling PollRequests() from its event loop. When
  // several holders of one window listen, the latest one gets the requests.
  // A lock file or socket that cannot be made is a Failure.
  static std::unique_ptr<WindowHold> Hold(std::string_view window_class, std::string_view caption,
                                          std::function<void()> on_foreground = nullptr);

  ~WindowHold();
  WindowHold(const WindowHold&) = delete;
  WindowHold& operator=(const WindowHold&) = delete;

  // Takes every request that has arrived and, when there was one, calls the
  // callback once. Returns whether it called it. Never waits.
  bool PollRequests();

  // The descriptor that becomes readable when a request arrives, for an
  // event loop that watches descriptors; -1 when the hold takes no requests.
  int request_fd() const { return socket_fd_; }

 private:
  WindowHold() = default;

  int lock_fd_ = -1;
  int socket_fd_ = -1;
  std::string socket_path_;
  dev_t socket_dev_ = 0;
  ino_t socket_ino_ = 0;
  std::function<void()> on_foreground_;
};

// Whether a message that came to a holder's socket, as it came, asks for
// the front; every other message is ignored.
bool IsForegroundRequest(std::string_view message);

// Whether some process holds the window (class, caption) at this moment.
bool FindWindow(std::string_view window_class, std::string_view caption);

// Asks the owner of the window to come to the front. Returns whether the
// request reached a holder that takes requests; false when the window does
// not exist or its holder does not listen. Never waits for the owner.
bool RequestForeground(std::string_view window_class, std::string_view caption);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_IPC_WINDOW_REGISTRY_H_
