#include "../media/frmcd.h"
