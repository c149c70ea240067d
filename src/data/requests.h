#pragma once
// The three single requests to the service, each on a detached thread of its own: the code
// check, the dodge-settings post and the problem-report post. Every failure becomes a value
// (a fixed message, or an unchanged busy flag); none ends the program.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/channel.h"

namespace plinq {

inline constexpr std::string_view MSG_CODE_NOT_FOUND = "Код не найден";
inline constexpr std::string_view MSG_NO_CONNECTION = "Нет связи с сервером";
inline constexpr std::string_view MSG_REPORT_BUSY = "Прошлый отчёт ещё отправляется, подожди пару минут";
inline constexpr std::string_view MSG_REPORT_LIMIT = "Слишком много отчётов, попробуй позже";
inline constexpr std::string_view MSG_REPORT_BANNED = "Ключ заблокирован";
inline constexpr std::string_view MSG_REPORT_NO_SESSION = "Союзник со скриптом не в сети";
inline constexpr std::string_view MSG_REPORT_FAILED = "Не отправилось, попробуй ещё раз";

// None: the code was accepted; else the message to show.
using CodeCheckOutcome = std::optional<std::string>;
// None: the report went through; else the message to show.
using ReportOutcome = std::optional<std::string>;

struct CodeCheckJob {
  Sender<CodeCheckOutcome> reply;
  std::string base;
  std::string code;
};

struct DodgePostJob {
  std::string url;   // served base + "/dodge"
  std::string body;  // compact JSON, sent as it is
  std::shared_ptr<std::atomic<bool>> dodge_busy;
};

struct ReportPostJob {
  Sender<ReportOutcome> reply;
  std::string url;   // served base + "/report"
  std::string body;  // compact JSON, sent as it is
};

// GET base + "/check?code=" + the code as a query value, 6 s.
CodeCheckOutcome check_code(const std::string& base, const std::string& code);

// The readers of the three replies, given the reply's text, or none when the request failed (an
// error status included). The dodge reader gives the new busy flag, or none to keep the old one.
CodeCheckOutcome read_code_check_reply(std::optional<std::string_view> text);
ReportOutcome read_report_reply(std::optional<std::string_view> text);
std::optional<bool> read_dodge_reply(std::optional<std::string_view> text);

// Thread bodies: one request, one answer (a send to a closed receiver is dropped).
void check_code_thread(CodeCheckJob job);
void post_dodge_thread(DodgePostJob job);
void post_report_thread(ReportPostJob job);

// Start the thread bodies above detached; a failed thread start is fatal.
void spawn_check_code(CodeCheckJob job);
void spawn_post_dodge(DodgePostJob job);
void spawn_post_report(ReportPostJob job);

}  // namespace plinq
