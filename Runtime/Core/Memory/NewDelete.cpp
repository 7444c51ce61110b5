// Provisional: the labelled operator new/delete family replaces this file.
