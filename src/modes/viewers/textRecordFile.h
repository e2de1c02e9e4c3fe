#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "io/Tokenizer.h"

// The shared reading of the mode-6 text files (the timing script and the text objects): a
// file of the misc folder with extension "txt", read as a list of records of one kind.

// Finds and tokenizes the file; a missing one is reported as "<reader>::read - file not
// found:" and the name, and nothing is tokenized.
bool loadTextRecordFile(const String& name, const char* reader, Tokenizer& tokens);

// Appends one record of kind T (each read by T::read) until only blanks and comments are left,
// before the first record as well as after the last.
template <class T>
void readTextRecords(const Tokenizer& tokens, Array<Ref<T>>& records)
{
    int position = 0;
    while (true) {
        int kept = position;
        tokens.nextToken(position);
        if (position >= tokens.getLength()) break;
        position = kept;
        Ref<T> record(new T());
        record->read(tokens, position);
        records.append(1);
        records[records.getCount() - 1] = record;
    }
}
