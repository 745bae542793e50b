// Numbered record files: channels 1 and 2, each a file of fixed-length records opened by a DOS
// name. Record n (from 1) lies at byte (n - 1) x record length; bytes past the end of the file
// read as zero. Reads and writes are buffered, so that copying a file record by record costs
// few system calls; every failure is fatal, with the runtime's message.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cuebatch {

inline constexpr int kChannelCount = 2;

// Opens dos_name on channel 1 or 2 for reading and writing, creating a missing file empty. An
// open that is refused read-write is tried write-only, then read-only.
void OpenRecordFile(int channel, std::string_view dos_name, int record_length);
// Closes a channel; one not open is passed over.
void CloseFile(int channel);
// Closes every channel. With report_errors false, a failure to write out buffered records is
// not reported (the fatal-error path uses this).
void CloseAllFiles(bool report_errors = true);
bool IsOpen(int channel);
// The length in bytes, buffered records included.
std::int64_t FileLength(int channel);
// Record n into buffer (exactly one record long).
void GetRecord(int channel, std::int32_t n, std::span<std::uint8_t> buffer);
// The record at n, lengthening the file as needed.
void PutRecord(int channel, std::int32_t n, std::span<const std::uint8_t> record);
// Writes out buffered records and forces the file to the disk.
void SyncFile(int channel);
// Empties the file open on a channel (length 0).
void TruncateFile(int channel);

}  // namespace cuebatch
