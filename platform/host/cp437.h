// The host's code page 437 table lives beside the kit's (platform/cp437.h).
#pragma once

#include "platform/cp437.h"
