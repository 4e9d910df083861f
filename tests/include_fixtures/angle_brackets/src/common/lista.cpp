#include <discs/discpages.h>
