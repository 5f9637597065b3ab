// The engine's side of a call, for a service's commands run straight from a test: the UI thread
// is the test's, and the desktop's file dialog answers what the test scripts.
#pragma once

#include <functional>
#include <stop_token>
#include <vector>

#include "runtime/core/call_context.hpp"

namespace velumetra::test {

class DialogLinks : public runtime::CallLinks {
 public:
  void send(runtime::PageChannel, runtime::Json) override {}
  runtime::Result<void> run_on_ui_thread(std::function<void()> work, std::stop_token) override {
    work();
    return runtime::success();
  }
  runtime::ResourceTable& resources() override { return table; }
  runtime::Result<runtime::FileChoice> choose_file(const runtime::FileDialogRequest& request,
                                                   std::stop_token) override {
    asked.push_back(request);
    return answer;
  }

  runtime::Result<runtime::FileChoice> answer = runtime::FileChoice();
  std::vector<runtime::FileDialogRequest> asked;
  runtime::ResourceTable table;
};

}  // namespace velumetra::test
