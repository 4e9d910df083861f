#  include   "../../../books/livros.h"
