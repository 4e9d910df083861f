#include "media/frmcd.h"
