// The undo of a committed change from its kept journal (dos_keep_journal):
// the journal's original pages and lengths written back inside a new
// transaction, once the files are shown to be as the change left them.
//
// What the change left is read from the journal's sealed records, in order:
// a written record gives the bytes a page held once written (as checksums of
// its sectors); a later write of the page replaces it; a length record ends
// a write-out (the file's length then) and cuts what earlier write-outs
// wrote beyond it, so the last length is the one the change left. Every
// sector still covered must check; the bytes of a page beyond what its
// writes covered are not recorded and not checked. (A write-out that only
// cut a file is not told apart from the one before it, so a cut it made
// below that one's pages is not noted: a file later grown over such a page
// again is refused, never wrongly accepted.)
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "platform/ascii_case.h"
#include "platform/files/dos_journal.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"
#include "platform/files/journal_playback.h"

namespace {

// The longest file a DOS offset reaches.
constexpr int64_t MAX_FILE_LENGTH = INT32_MAX;

// What the change last wrote at the start of a page, and how many of those
// bytes no later cut took away.
struct LAST_WRITE {
    const JOURNAL_RECORD* record;
    uint32_t valid;
};

// What the journal says of one of its files.
struct KEPT_FILE {
    FILE_STATE* file;  // the transaction's file of that name
    std::string name;
    int64_t original_length;
    int64_t final_length;
    int64_t shortest;  // the shortest length the change cut the file to
    std::map<uint32_t, LAST_WRITE> written;
    std::set<uint32_t> batch;  // pages of the write-out being read
    bool after_length;         // the last record of the file was a length
    std::set<uint32_t> originals;
};

std::string number_text(int64_t n) { return std::to_string(n); }

void note_written(KEPT_FILE& file, const JOURNAL_RECORD& record) {
    if (file.after_length) file.batch.clear();
    file.after_length = false;
    file.written[record.page] = {&record, record.count};
    file.batch.insert(record.page);
}

void note_length(KEPT_FILE& file, int64_t length) {
    file.after_length = true;
    file.final_length = length;
    file.shortest = std::min(file.shortest, length);
    for (auto it = file.written.begin(); it != file.written.end();) {
        const int64_t start = page_start(it->first);
        if (file.batch.count(it->first) != 0 || start + it->second.valid <= length) {
            ++it;
        } else if (start >= length) {
            it = file.written.erase(it);
        } else {
            it->second.valid = static_cast<uint32_t>(length - start);
            ++it;
        }
    }
}

// The journal's files matched to the transaction's by DOS name, and their
// histories; DAMAGED when the records do not fit the header.
DOS_KEPT_JOURNAL read_history(const JOURNAL_CONTENTS& journal, const std::vector<TRANSACTION_FILE_VIEW>& covered,
                              std::vector<KEPT_FILE>* files, std::string* difference) {
    std::vector<bool> taken(covered.size(), false);
    for (const JOURNAL_FILE_ENTRY& entry : journal.files) {
        size_t found = covered.size();
        for (size_t i = 0; i < covered.size() && found == covered.size(); ++i)
            if (!taken[i] && ascii_same_ignoring_case(covered[i].dos_name, entry.name)) found = i;
        if (found == covered.size()) {
            *difference = "the journal names " + entry.name + ", which is not a file of the table";
            return DOS_KEPT_DAMAGED;
        }
        taken[found] = true;
        if (entry.original_length > MAX_FILE_LENGTH) return DOS_KEPT_DAMAGED;
        files->push_back({covered[found].file, covered[found].dos_name, entry.original_length,
                          std::max<int64_t>(entry.original_length, 0), std::max<int64_t>(entry.original_length, 0),
                          {}, {}, false, {}});
    }
    for (const JOURNAL_RECORD& record : journal.records) {
        KEPT_FILE& file = (*files)[record.file];
        if (record.kind == JOURNAL_ORIGINAL) {
            const uint32_t expected = page_bytes_below(file.original_length, record.page);
            if (record.count != expected || expected == 0 || !file.originals.insert(record.page).second)
                return DOS_KEPT_DAMAGED;
        } else if (record.kind == JOURNAL_WRITTEN) {
            note_written(file, record);
        } else {
            if (record.value > static_cast<uint64_t>(MAX_FILE_LENGTH)) return DOS_KEPT_DAMAGED;
            note_length(file, static_cast<int64_t>(record.value));
        }
    }
    for (const KEPT_FILE& file : *files) {
        if (file.original_length >= 0) continue;
        *difference = file.name + " did not exist before the change; a journal cannot put that back";
        return DOS_KEPT_CREATED_FILE;
    }
    // Every original byte the change cut away is in the journal (a cut
    // journals them first): without them the file could not be put back.
    for (const KEPT_FILE& file : *files) {
        if (file.shortest >= file.original_length) continue;  // never cut below its original length
        for (int64_t at = file.shortest / PAGE_SIZE * PAGE_SIZE; at < file.original_length; at += PAGE_SIZE)
            if (file.originals.count(static_cast<uint32_t>(at / PAGE_SIZE)) == 0) return DOS_KEPT_DAMAGED;
    }
    return DOS_KEPT_APPLIED;
}

DOS_KEPT_JOURNAL failed(FILE_STATE* file) {
    if (file_layer_error().code == 0) file_layer_fail(EIO, file->host_path);
    return DOS_KEPT_FAILED;
}

// APPLIED when the file is as the change left it; else CHANGED, saying how.
DOS_KEPT_JOURNAL check_as_left(const JOURNAL_CONTENTS& journal, const KEPT_FILE& kept, std::string* difference) {
    FILE_STATE* file = kept.file;
    if (file_state_open(file, true, false) != 0) return DOS_KEPT_FAILED;
    if (file->length != kept.final_length) {
        *difference = kept.name + " is " + number_text(file->length) + " bytes, the change left " +
                      number_text(kept.final_length);
        return DOS_KEPT_CHANGED;
    }
    std::vector<uint8_t> page(PAGE_SIZE);
    for (const auto& [number, last] : kept.written) {
        const int64_t start = page_start(number);
        if (start >= kept.final_length) continue;
        const auto covered = static_cast<uint32_t>(std::min<int64_t>(last.valid, kept.final_length - start));
        if (file_state_read(file, page.data(), covered, start) != covered) return failed(file);
        for (uint32_t from = 0, sector = 0; from < covered; from += journal.sector_size, ++sector) {
            const uint32_t end = std::min(from + journal.sector_size, last.record->count);
            if (end > covered) break;  // a sector cut short later: its checksum covers bytes now gone
            if (journal_checksum(page.data() + from, end - from) == journal_written_checksum(journal, *last.record, sector))
                continue;
            *difference = kept.name + " was written to after the change (at byte " + number_text(start + from) + ")";
            return DOS_KEPT_CHANGED;
        }
    }
    return DOS_KEPT_APPLIED;
}

DOS_KEPT_JOURNAL write_originals(const JOURNAL_CONTENTS& journal, const std::vector<KEPT_FILE>& files) {
    for (const JOURNAL_RECORD& record : journal.records) {
        if (record.kind != JOURNAL_ORIGINAL) continue;
        FILE_STATE* file = files[record.file].file;
        if (file_state_write(file, record.payload, record.count, page_start(record.page)) != record.count)
            return failed(file);
    }
    for (const KEPT_FILE& kept : files)
        if (kept.file->length != kept.original_length && file_state_truncate(kept.file, kept.original_length) != 0)
            return failed(kept.file);
    return DOS_KEPT_APPLIED;
}

DOS_KEPT_JOURNAL read_kept(const char* kept_host_path, std::vector<uint8_t>* bytes) {
    const int fd = host_open(kept_host_path, O_RDONLY);
    if (fd < 0) {
        file_layer_fail(host_last_error(), kept_host_path);
        return DOS_KEPT_FAILED;
    }
    const bool read = journal_read_whole(fd, bytes) == 0;
    const int error = host_last_error();
    host_close(fd);
    if (read) return DOS_KEPT_APPLIED;
    file_layer_fail(error, kept_host_path);
    return DOS_KEPT_FAILED;
}

}  // namespace

DOS_KEPT_JOURNAL dos_apply_kept_journal(DOS_TRANSACTION* transaction, const char* kept_host_path,
                                        std::string* difference) {
    difference->clear();
    std::vector<uint8_t> bytes;
    if (read_kept(kept_host_path, &bytes) != DOS_KEPT_APPLIED) return DOS_KEPT_FAILED;
    JOURNAL_CONTENTS journal;
    // A kept journal was sealed over every record at its commit; one never
    // sealed described no change that reached the files.
    if (journal_parse(bytes, &journal) != JOURNAL_WHOLE || journal.version != 2 || journal.sealed_length == 0 ||
        journal.page_size != PAGE_SIZE) {
        *difference = "the journal kept is not whole";
        return DOS_KEPT_DAMAGED;
    }
    std::vector<KEPT_FILE> files;
    const DOS_KEPT_JOURNAL history = read_history(journal, transaction_files(transaction), &files, difference);
    if (history != DOS_KEPT_APPLIED) {
        if (history == DOS_KEPT_DAMAGED && difference->empty()) *difference = "the journal kept is not whole";
        return history;
    }
    for (const KEPT_FILE& kept : files)
        if (const DOS_KEPT_JOURNAL verdict = check_as_left(journal, kept, difference); verdict != DOS_KEPT_APPLIED)
            return verdict;
    return write_originals(journal, files);
}
