#include <discs/ui/discpages.h>
