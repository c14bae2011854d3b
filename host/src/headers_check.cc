// Compiles the public headers on their own.
#include "wfhost/host.h"
#include "wfhost/picture.h"
#include "wfhost/records.h"
#include "wfhost/value.h"
