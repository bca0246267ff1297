// A zip archive held in memory, read part by part with a ceiling on the
// uncompressed size of each part (so a zip bomb ends early, whatever sizes its
// directory claims).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lumaro::import {

class ZipPackage {
 public:
  // Throws ImportError (unreadable) when the bytes are not a zip archive or
  // list more than `maxEntries` entries. The bytes must outlive the package.
  ZipPackage(std::string_view bytes, std::size_t maxEntries);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // Part names compare ignoring case, as in the package format.
  bool contains(std::string_view name) const;

  class PartReader {
   public:
    ~PartReader();
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;
    // Up to `capacity` bytes; 0 at the end. Throws ImportError (unreadable) on
    // damaged data or beyond the part's ceiling.
    std::size_t read(char* buffer, std::size_t capacity);

   private:
    friend class ZipPackage;
    PartReader(void* file, std::size_t maxBytes) : file_(file), maxBytes_(maxBytes) {}
    void* file_;
    std::size_t maxBytes_;
    std::size_t readBytes_ = 0;
  };

  // Opens a part for reading. Throws ImportError (unreadable) when it is
  // missing or its recorded size is already beyond `maxBytes`.
  std::unique_ptr<PartReader> open(std::string_view name, std::size_t maxBytes) const;

 private:
  void* archive_;
};

}  // namespace lumaro::import
