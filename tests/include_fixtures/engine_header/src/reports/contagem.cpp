#include "data/consulta.h"

#include <sqlite3.h>
