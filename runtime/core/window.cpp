/*
 * Guards the window operations: each public call checks that the window is alive, then passes to
 * the platform's matching hook. Once the window is gone, the hook is not called and the caller
 * gets the same error from every operation.
 */
#include "runtime/core/window.hpp"

namespace velumetra::runtime {
namespace {

constexpr const char* kGone = "the window is gone";

// The hook's own answer while the window lives, the one refusal once it is gone.
template <class Hook>
auto while_alive(const Window& window, Hook hook) -> decltype(hook()) {
  if (!window.alive()) return fail(kGone);
  return hook();
}

}  // namespace

Result<void> Window::move(Point physical) {
  return while_alive(*this, [&] { return move_impl(physical); });
}

Result<void> Window::resize(Size physical) {
  return while_alive(*this, [&] { return resize_impl(physical); });
}

Result<void> Window::set_ignore_cursor_events(bool ignore) {
  return while_alive(*this, [&] { return set_ignore_cursor_events_impl(ignore); });
}

Result<void> Window::set_always_on_top(bool on_top) {
  return while_alive(*this, [&] { return set_always_on_top_impl(on_top); });
}

Result<void> Window::show() {
  return while_alive(*this, [&] { return show_impl(); });
}

Result<void> Window::hide() {
  return while_alive(*this, [&] { return hide_impl(); });
}

Result<bool> Window::is_visible() const {
  return while_alive(*this, [&] { return is_visible_impl(); });
}

Result<void> Window::unminimize() {
  return while_alive(*this, [&] { return unminimize_impl(); });
}

Result<void> Window::set_focus() {
  return while_alive(*this, [&] { return set_focus_impl(); });
}

Result<void> Window::cover_monitor(std::size_t index) {
  return while_alive(*this, [&] { return cover_monitor_impl(index); });
}

void Window::show_file_dialog(const FileDialogRequest& request, FileDialogDone done) {
  // There is no result to return here, so the refusal goes through `done`, called before this
  // method returns.
  if (!alive()) return done(fail(kGone));
  show_file_dialog_impl(request, std::move(done));
}

}  // namespace velumetra::runtime
