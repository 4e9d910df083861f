// Reading a disc may not reach up to its window.
#include "discs/ui/frmdisco.h"
