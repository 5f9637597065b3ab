// Page-to-native calls: read, checked against the grant, run on the right
// thread, answered once with a value or an error.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "runtime/command.hpp"
#include "runtime/permission_grant.hpp"

namespace velumetra::runtime {

class WebView;

class CommandChannel {
 public:
  CommandChannel(const CommandRegistry& commands, const PermissionGrant& grant, std::string token);
  ~CommandChannel();
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  void handle(WebView& caller, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  struct Job;
  static void run_job(gpointer job, gpointer channel);
  static gboolean finish_job(gpointer job);

  const CommandRegistry& commands_;
  const PermissionGrant& grant_;
  std::string token_;
  GThreadPool* workers_ = nullptr;
};

}  // namespace velumetra::runtime
