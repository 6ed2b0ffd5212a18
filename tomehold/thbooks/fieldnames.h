// fieldnames: a book's fields by the names a user gives them: the table's field names (ISBN,
// TITLE, ..., COMMENT), as export writes them in its header row, and the labels of the Add
// Books form ("Title", "Books on Hand"), in any case, spaces around the name left out.
#pragma once

#include <string>
#include <string_view>

// The name without the spaces around it.
std::string_view spacesaround(std::string_view name);

// The field (0-based) that name names, by its table name or, with labels, also by its form
// label; -1 when it names none.
int fieldbyname(std::string_view name, bool labels);

// "ISBN, TITLE, AUTHOR, ...": the table's names, for a message.
std::string tablefieldnames();
// "ISBN, Title, Author, ...": the form's labels, for a message.
std::string labelnames();
