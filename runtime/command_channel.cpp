/*
 * Turns a page's JSON text into a command run and sends back the outcome. handle() parses the
 * text, asks the grant and finds the command, then runs it on the spot or hands a Job to the
 * worker pool, from where run_job passes it to finish_job on the main loop. The registry and the
 * grant are held by reference and must outlive the channel.
 */
#include "runtime/command_channel.hpp"

#include "runtime/command_call.hpp"
#include "runtime/webview.hpp"

namespace velumetra::runtime {
namespace {

// While four commands run on workers, a fifth waits in the pool's queue.
constexpr int kWorkerThreads = 4;

// The value travels as JSON text inside a JavaScript string, so the page has to parse it: a result
// of null arrives as the four letters "null".
void answer(WebKitScriptMessageReply* reply, JSCContext* context, const Result<Json>& result) {
  if (!result) {
    webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
    return;
  }
  const auto text = result.value().dump();
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

// Exceptions become errors here, because above this call are GLib's C frames, which an exception
// must not unwind through.
Result<Json> run_command(const Command& command, const Json& args, const CallContext& caller) {
  try {
    return command.run(args, caller);
  } catch (const std::exception& error) {
    return fail(command.name + " failed: " + error.what());
  }
}

}  // namespace

// Holds what a call needs after handle() has returned; the command itself is only borrowed from
// the registry.
struct CommandChannel::Job {
  const Command* command;
  Json args;
  CallContext caller;
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
  Result<Json> result = Json();

  ~Job() { webkit_script_message_reply_unref(reply); }
};

CommandChannel::CommandChannel(const CommandRegistry& commands, const PermissionGrant& grant,
                               std::string token)
    : commands_(commands), grant_(grant), token_(std::move(token)) {
  workers_ = g_thread_pool_new(run_job, this, kWorkerThreads, FALSE, nullptr);
}

CommandChannel::~CommandChannel() {
  // Let running service calls end; their answers go nowhere once the loop is gone.
  g_thread_pool_free(workers_, FALSE, TRUE);
}

void CommandChannel::handle(WebView& caller, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto* context = jsc_value_get_context(message);
  auto fail_call = [&](const Error& error) { answer(reply, context, error); };

  if (!jsc_value_is_string(message)) return fail_call(fail("a call must be sent as JSON text"));
  GCharPtr text(jsc_value_to_string(message));
  auto call = parse_command_call(text.get(), token_);
  if (!call) return fail_call(call.error());

  auto& [name, args] = call.value();
  // Checked before the lookup, so a refused page gets the same answer whether or not the command
  // exists.
  if (auto allowed = grant_.check(caller.window_label(), caller.shows_own_page(), name, args);
      !allowed) {
    return fail_call(allowed.error());
  }
  const auto* command = commands_.find(name);
  if (!command) return fail_call(fail("operation `" + name + "` is not available in this shell"));

  CallContext who{caller.window_label()};
  if (command->thread == CommandThread::ui) {
    answer(reply, context, run_command(*command, args, who));
    return;
  }
  // The job takes its own references to the reply and the context, to keep both alive until
  // finish_job has answered.
  auto* job = new Job{command, std::move(args), std::move(who),
                      webkit_script_message_reply_ref(reply), retain(context)};
  g_thread_pool_push(workers_, job, nullptr);
}

void CommandChannel::run_job(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  job->result = run_command(*job->command, job->args, job->caller);
  // Replies go back to the page from the UI thread, where the web view lives.
  g_main_context_invoke(nullptr, finish_job, job);
}

// Deleting the job here drops its references on the main loop's thread, after the answer.
gboolean CommandChannel::finish_job(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  answer(job->reply, job->context.get(), job->result);
  return G_SOURCE_REMOVE;
}

}  // namespace velumetra::runtime
