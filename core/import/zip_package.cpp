/*
 * Reads parts of an in-memory zip archive through libzip, with failures ending in
 * throwUnreadableFile. open() hands out a reader that owns a libzip file handle and draws on the
 * package's archive, so the package must outlive the reading. A part's ceiling is tested against
 * the recorded size first, then against the bytes delivered.
 */
#include "core/import/zip_package.h"

#include <zip.h>

#include <algorithm>

#include "core/import/import_error.h"

namespace lumaro::import {
namespace {

zip_t* archiveOf(void* archive) { return static_cast<zip_t*>(archive); }

}  // namespace

ZipPackage::ZipPackage(std::string_view bytes, std::size_t maxEntries) : archive_(nullptr) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip does not free it.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    throwUnreadableFile();
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // Only a successful open takes over the source; after a failure it still has to be freed here.
    zip_source_free(source);
    throwUnreadableFile();
  }
  archive_ = archive;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  if (entries < 0 || static_cast<std::size_t>(entries) > maxEntries) {
    // The destructor does not run when the constructor throws, so the archive is closed here.
    zip_discard(archive);
    throwUnreadableFile();
  }
}

ZipPackage::~ZipPackage() { zip_discard(archiveOf(archive_)); }

bool ZipPackage::contains(std::string_view name) const {
  return zip_name_locate(archiveOf(archive_), std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<ZipPackage::PartReader> ZipPackage::open(std::string_view name, std::size_t maxBytes) const {
  zip_t* archive = archiveOf(archive_);
  const zip_int64_t index = zip_name_locate(archive, std::string(name).c_str(), ZIP_FL_NOCASE);
  if (index < 0) throwUnreadableFile();
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) throwUnreadableFile();
  // The recorded size may be absent or false, so this only refuses early; read() enforces the
  // ceiling.
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxBytes) throwUnreadableFile();
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) throwUnreadableFile();
  return std::unique_ptr<PartReader>(new PartReader(file, maxBytes));
}

ZipPackage::PartReader::~PartReader() { zip_fclose(static_cast<zip_file_t*>(file_)); }

std::size_t ZipPackage::PartReader::read(char* buffer, std::size_t capacity) {
  // Ask for one byte past the ceiling so that a part exactly at it still ends cleanly.
  const std::size_t allowed = maxBytes_ - readBytes_ + 1;
  const zip_int64_t got = zip_fread(static_cast<zip_file_t*>(file_), buffer, std::min(capacity, allowed));
  if (got < 0) throwUnreadableFile();
  readBytes_ += static_cast<std::size_t>(got);
  // With a ceiling of 100 and 100 bytes read, one more is requested: getting 0 ends the part,
  // getting 1 makes 101 and throws.
  if (readBytes_ > maxBytes_) throwUnreadableFile();
  return static_cast<std::size_t>(got);
}

}  // namespace lumaro::import
