/*
 * Remembers a file by the device and inode numbers fstat gives, and later compares a descriptor's
 * current pair with them.
 */
#include "os/file_identity.h"

#include <sys/stat.h>

namespace kiv::harness::detail {

FileIdentity FileIdentity::of(int descriptor) {
  FileIdentity identity;
  struct stat status {};
  if (descriptor >= 0 && fstat(descriptor, &status) == 0) {
    identity.known_ = true;
    identity.device_ = status.st_dev;
    identity.inode_ = status.st_ino;
  }
  return identity;
}

bool FileIdentity::matches(int descriptor) const {
  struct stat status {};
  // An identity that was never learned matches no descriptor.
  return known_ && descriptor >= 0 && fstat(descriptor, &status) == 0 && status.st_dev == device_ &&
         status.st_ino == inode_;
}

}  // namespace kiv::harness::detail
