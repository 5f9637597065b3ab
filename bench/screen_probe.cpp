// Watches rectangles of the X screen and reports every time something is
// drawn there and for how long, as seen on the screen itself (after the web
// view, the window system and the compositor), not as a page believes it drew.
//
//   screen_probe --region X,Y,W,H [--region ...] [--interval-us 1000]
//                [--threshold 90] [--min-pixels 20] [--gap-ms 4]
//
// The first sample of each rectangle is its baseline. A sample "shows" when at
// least min-pixels pixels of one rectangle differ from its baseline by more
// than threshold (sum of the three channel differences). Output, one JSON
// object a line, times in milliseconds of the wall clock (as Date.now() in a
// page):
//   {"ready": {"t": ...}}                       baseline taken, watching
//   {"shown": {"from": ..., "to": ..., "ms": ..., "pixels": ..., "region": i,
//              "colour": [r, g, b], "baseline": [r, g, b]}}
//       a run of showing samples: first showing sample, first clear one after; the mean colour
//       of the pixels that differed in its fullest sample, and of the same pixels in the baseline
//   {"gap": {"after": ..., "ms": ...}}          the probe itself did not sample
//                                               for longer than gap-ms
//   {"sampled": {"t": ...}}                     every 100 ms: watched until then
//   {"summary": {...}}                          on SIGTERM or SIGINT
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) {
  stop_requested = 1;
}

struct Rectangle {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

struct Options {
  std::vector<Rectangle> regions;
  long interval_us = 1000;
  int threshold = 90;
  long min_pixels = 20;
  double gap_ms = 4.0;
};

double wall_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Rectangle parse_rectangle(const std::string& text) {
  Rectangle rectangle;
  int width = 0;
  int height = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &rectangle.x, &rectangle.y, &width, &height,
                  &tail) != 4 ||
      width <= 0 || height <= 0) {
    throw std::invalid_argument("--region wants X,Y,W,H with a positive size, not \"" + text +
                                "\"");
  }
  rectangle.width = static_cast<unsigned>(width);
  rectangle.height = static_cast<unsigned>(height);
  return rectangle;
}

long parse_number(const std::string& name, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < 0) {
    throw std::invalid_argument(name + " wants a non-negative whole number, not \"" + text + "\"");
  }
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string name = argv[index];
    if (index + 1 >= argc) throw std::invalid_argument(name + " wants a value");
    const std::string value = argv[++index];
    if (name == "--region") {
      options.regions.push_back(parse_rectangle(value));
    } else if (name == "--interval-us") {
      options.interval_us = std::max(1L, parse_number(name, value));
    } else if (name == "--threshold") {
      options.threshold = static_cast<int>(parse_number(name, value));
    } else if (name == "--min-pixels") {
      options.min_pixels = std::max(1L, parse_number(name, value));
    } else if (name == "--gap-ms") {
      options.gap_ms = static_cast<double>(parse_number(name, value));
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  if (options.regions.empty()) throw std::invalid_argument("at least one --region is needed");
  return options;
}

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// The pixels of a sample that differ from the baseline: how many, and their red, green and blue
// summed, as sampled and in the baseline.
struct Change {
  long pixels = 0;
  double now[3] = {0, 0, 0};
  double before[3] = {0, 0, 0};

  nlohmann::json mean(const double (&sums)[3]) const {
    const double count = pixels > 0 ? static_cast<double>(pixels) : 1.0;
    return {sums[0] / count, sums[1] / count, sums[2] / count};
  }
};

// One rectangle's image in a shared-memory segment the X server writes into.
class SharedImage {
 public:
  SharedImage(Display* display, const Rectangle& area) : display_(display), area_(area) {
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             ZPixmap, nullptr, &segment_, area.width, area.height);
    if (image_ == nullptr) throw std::runtime_error("XShmCreateImage failed");
    const auto size = static_cast<std::size_t>(image_->bytes_per_line) * area.height;
    segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
      XDestroyImage(image_);
      throw std::runtime_error("shmget failed");
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    // Marked for removal now, so the segment goes with the process however it ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &segment_)) {
      image_->data = nullptr;
      XDestroyImage(image_);
      throw std::runtime_error("could not share an image segment with the X server");
    }
    attached_ = true;
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;
  ~SharedImage() {
    if (attached_) XShmDetach(display_, &segment_);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }

  void capture() {
    if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, area_.x, area_.y, AllPlanes)) {
      throw std::runtime_error("XShmGetImage failed");
    }
  }

  std::vector<std::uint8_t> bytes() const {
    const auto* data = reinterpret_cast<const std::uint8_t*>(image_->data);
    return {data, data + static_cast<std::size_t>(image_->bytes_per_line) * area_.height};
  }

  // Pixels that differ from the baseline by more than threshold, with their colours summed.
  Change changed_pixels(const std::vector<std::uint8_t>& baseline, int threshold) const {
    const auto* data = reinterpret_cast<const std::uint8_t*>(image_->data);
    const int bytes_per_pixel = image_->bits_per_pixel / 8;
    Change changed;
    for (unsigned row = 0; row < area_.height; ++row) {
      const std::size_t start = static_cast<std::size_t>(row) * image_->bytes_per_line;
      for (unsigned column = 0; column < area_.width; ++column) {
        const std::size_t at = start + static_cast<std::size_t>(column) * bytes_per_pixel;
        int difference = 0;
        for (int channel = 0; channel < 3; ++channel) {
          difference += std::abs(int{data[at + channel]} - int{baseline[at + channel]});
        }
        if (difference <= threshold) continue;
        ++changed.pixels;
        // A 24- or 32-bit ZPixmap holds blue, green, red in that order.
        for (int channel = 0; channel < 3; ++channel) {
          changed.now[2 - channel] += data[at + channel];
          changed.before[2 - channel] += baseline[at + channel];
        }
      }
    }
    return changed;
  }

 private:
  Display* display_;
  Rectangle area_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

void emit(const char* kind, nlohmann::json fields) {
  std::cout << nlohmann::json{{kind, std::move(fields)}}.dump() << '\n' << std::flush;
}

// A run of samples in which some rectangle showed something.
struct Shown {
  double from = 0;
  Change fullest;
  std::size_t region = 0;
};

struct Statistics {
  long samples = 0;
  long gaps = 0;
  double longest_gap_ms = 0;
  double first = 0;
  double last = 0;
  double last_reported = 0;
};

// How often the probe says how far it has watched, so a reader can wait for
// "watched until" rather than for a fixed time.
constexpr double sampled_report_ms = 100;

void sleep_until(timespec deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    if (stop_requested) return;
  }
}

timespec advanced(timespec time, long microseconds) {
  time.tv_nsec += microseconds * 1000;
  time.tv_sec += time.tv_nsec / 1'000'000'000;
  time.tv_nsec %= 1'000'000'000;
  return time;
}

int watch(const Options& options) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) throw std::runtime_error("cannot open the X display");
  if (!XShmQueryExtension(display.get())) throw std::runtime_error("the X server lacks MIT-SHM");

  std::vector<std::unique_ptr<SharedImage>> images;
  std::vector<std::vector<std::uint8_t>> baselines;
  for (const auto& region : options.regions) {
    images.push_back(std::make_unique<SharedImage>(display.get(), region));
    images.back()->capture();
    baselines.push_back(images.back()->bytes());
  }

  Statistics statistics;
  statistics.first = statistics.last = wall_ms();
  emit("ready", {{"t", statistics.first}});

  // A plain value with a flag rather than an optional: GCC's -O2 flow analysis
  // misreads the optional's payload as uninitialised.
  Shown shown;
  bool showing = false;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!stop_requested) {
    next = advanced(next, options.interval_us);
    sleep_until(next);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // After a stall, sample from now on rather than catch up in a burst.
    if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec)) {
      next = now;
    }

    std::optional<Shown> seen;
    for (std::size_t index = 0; index < images.size() && !seen; ++index) {
      images[index]->capture();
      const Change changed = images[index]->changed_pixels(baselines[index], options.threshold);
      if (changed.pixels >= options.min_pixels) seen = Shown{0, changed, index};
    }
    // Stamped after the reads: a change is on screen by this time at the latest.
    const double stamp = wall_ms();
    ++statistics.samples;
    const double since_last = stamp - statistics.last;
    if (since_last > options.gap_ms) {
      ++statistics.gaps;
      statistics.longest_gap_ms = std::max(statistics.longest_gap_ms, since_last);
      emit("gap", {{"after", statistics.last}, {"ms", since_last}});
    }
    statistics.last = stamp;
    if (stamp - statistics.last_reported >= sampled_report_ms) {
      statistics.last_reported = stamp;
      emit("sampled", {{"t", stamp}});
    }

    if (seen && !showing) {
      shown = Shown{stamp, seen->fullest, seen->region};
      showing = true;
    } else if (seen && showing) {
      if (seen->fullest.pixels > shown.fullest.pixels) shown.fullest = seen->fullest;
    } else if (!seen && showing) {
      emit("shown", {{"from", shown.from},
                     {"to", stamp},
                     {"ms", stamp - shown.from},
                     {"pixels", shown.fullest.pixels},
                     {"region", shown.region},
                     {"colour", shown.fullest.mean(shown.fullest.now)},
                     {"baseline", shown.fullest.mean(shown.fullest.before)}});
      showing = false;
    }
  }

  const double seconds = (statistics.last - statistics.first) / 1e3;
  emit("summary", {{"samples", statistics.samples},
                   {"seconds", seconds},
                   {"rate_hz", seconds > 0 ? static_cast<double>(statistics.samples) / seconds : 0},
                   {"gaps", statistics.gaps},
                   {"longest_gap_ms", statistics.longest_gap_ms},
                   {"showing_at_end", showing}});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  try {
    return watch(parse_options(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "screen_probe: " << error.what() << '\n';
    return 2;
  }
}
