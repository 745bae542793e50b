// Numbered record files: channels 1 and 2, each a file of fixed-length records opened by a DOS
// name. Record n (from 1) lies at byte (n - 1) x record length; bytes past the end of the file
// read as zero. Reads and writes are buffered, so that copying a file record by record costs
// few system calls; every failure is fatal, with the runtime's message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace cuebatch {

inline constexpr int kChannelCount = 2;

enum class OpenHow {
  kFollowLinks,  // the name may be a link to the file
  kNoLinks,      // a link under the name is refused, so nothing is written through one
  kNewFile,      // whatever stands under the name goes, and a new empty file is made there
};

// Opens dos_name on channel 1 or 2 for reading and writing, creating a missing file empty. An
// open that is refused read-write is tried write-only, then read-only.
void OpenRecordFile(int channel, std::string_view dos_name, int record_length,
                    OpenHow how = OpenHow::kFollowLinks);
// The same, by a host path rather than a DOS name (a file beside one a link leads to).
void OpenRecordFileAtHostPath(int channel, const std::string& host_path, int record_length,
                              OpenHow how);
// Gives the file open on a channel the name dos_name in place of its own, once whatever stood
// under that name (a link, a leftover) has been taken away; never replacing anything. False
// when that could not be done.
bool RenameChannelFile(int channel, std::string_view dos_name);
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
// Records at n, n + 1, ... from bytes (a whole number of records back to back), written at once.
void PutRecords(int channel, std::int32_t n, std::span<const std::uint8_t> records);
// Writes out buffered records and forces the file to the disk.
void SyncFile(int channel);
// Empties the file open on a channel (length 0).
void TruncateFile(int channel);

// Drops every read-ahead window, so that the next read of each channel comes from the file as
// it is now (another process may have written it meanwhile).
void ForgetReadAhead();
// Every read-ahead window may be out of date now (a command ran): each is kept, but no read
// takes a record from it until its owner, who can tell, confirms it.
void SuspectReadAhead();
// The channel's window, suspected since a command ran, is still what the file holds.
void ConfirmReadAhead(int channel);
// Drops the channel's window; the next read fills one as large as the last.
void DropReadAhead(int channel);
// Whether the channel's window, confirmed or not, holds record n.
bool ReadAheadHolds(int channel, std::int32_t n);
// Record n from the read-ahead window alone: false, with nothing read, when it is not there or
// is suspected.
bool GetBufferedRecord(int channel, std::int32_t n, std::span<std::uint8_t> buffer);
// The length the file has on the disk now, whatever was known of it before.
std::int64_t FreshFileLength(int channel);
// Whether the channel's file was opened for writing (an open refused that is read-only).
bool ChannelWritable(int channel);
// Which file the channel has open, and the absolute host path it was opened by.
FileIdentity ChannelIdentity(int channel);
const std::string& ChannelPath(int channel);
// Gives the file on channel to the owner (where allowed), the group and the rights of the file on
// channel from; what stops it, or kNone.
FileError TakeRightsOfChannel(int from, int to);
// Records first ... first + count - 1 of one channel as records at ... of another, copied by the
// file system where it can, byte for byte.
void CopyRecords(int from, std::int32_t first, std::int32_t count, int to, std::int32_t at);

}  // namespace cuebatch
