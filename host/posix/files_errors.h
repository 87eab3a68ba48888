// DOS error codes for host errno values, as the files service reports them.
//
// One table says which DOS answer each POSIX failure gives, so that every
// operation of the service fails the same way for the same cause.
#pragma once

#include "host/files.h"

namespace host::posix_files_detail {

// The DOS code for `error_number` (an errno value); `otherwise` for any
// errno the table does not name.
int dos_error_of(int error_number, int otherwise = kDosAccessDenied);

}  // namespace host::posix_files_detail
