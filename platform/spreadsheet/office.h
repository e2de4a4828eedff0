#ifndef VELMORI_PLATFORM_SPREADSHEET_OFFICE_H_
#define VELMORI_PLATFORM_SPREADSHEET_OFFICE_H_

// This program's office process and its UNO connection: started on first
// use with a profile of this program's own (kept beneath the run folder
// from run to run), reached through a named pipe, ended by ShutDown or when
// the program ends, however it ends. Internal to the spreadsheet layer.

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cstdint>
#include <filesystem>
#include <rtl/ustring.hxx>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

namespace velmori::office {

namespace css = ::com::sun::star;
using ::rtl::OUString;

// The office's desktop, starting the office when none runs.
css::uno::Reference<css::frame::XDesktop2> Desktop();

// Starts the office process without waiting for it; Desktop connects.
void Prepare() noexcept;

// Whether the office's program is there to be started.
bool OfficeInstalled();
std::string ProgramPath();
// Makes the office's program `program` from now on; empty returns to the
// installed one.
void SetOfficeProgramForTest(const std::string& program);

// Counts the office processes started; a workbook opened under one
// generation is dead in any later one.
uint64_t Generation();
bool Running();
std::size_t StartCount();
// The profile the office runs on, once it has been started.
std::filesystem::path Profile();
std::vector<std::filesystem::path> Sockets();

void ShutDown() noexcept;
// Tells the office to end and returns at once; the program waits for it
// (and kills it when late) before it starts another office or exits.
void EndInBackground() noexcept;

// After a UNO call failed: when the office has gone meanwhile, or its
// connection broke, its remains are cleared so the next call starts a new
// one.
void CheckAlive() noexcept;

OUString FromUtf8(std::string_view text);
std::string ToUtf8(const OUString& text);
OUString FileUrl(const std::string& system_path);

// A Failure for a UNO exception: `what` says what was being done to which
// file or cell, the office's own message follows.
Failure FailureFrom(int number, const std::string& what, const css::uno::Exception& e);

}  // namespace velmori::office

#endif  // VELMORI_PLATFORM_SPREADSHEET_OFFICE_H_
