// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/update_writer.h"

#include <cstdio>
#include <cstring>

// Engine calls throw by longjmp: no object with a destructor lives across
// one here, and what must be freed is freed in fz_always.
namespace tov::engine {
namespace {

// One entry of the update's cross-reference section.
struct UpdateEntry {
  int num;
  int gen;
  int64_t offset;
  int used;  // 0: a free entry
};

void WriteFormatted(fz_context* ctx, fz_output* out, const char* format, long long a, int b) {
  char line[64];
  std::snprintf(line, sizeof line, format, a, b);
  fz_write_string(ctx, out, line);
}

bool IsXmlMetadata(fz_context* ctx, pdf_obj* dict) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(Metadata)) &&
         pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(XML));
}

bool IsJpx(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
  if (filter == PDF_NAME(JPXDecode)) return true;
  if (pdf_is_array(ctx, filter)) {
    const int n = pdf_array_len(ctx, filter);
    for (int i = 0; i < n; ++i)
      if (pdf_array_get(ctx, filter, i) == PDF_NAME(JPXDecode)) return true;
  }
  return false;
}

// Takes a leading ASCIIHexDecode off dict's filters (and its parameters),
// as the engine's writer does before it deflates; true when there was one.
// Like the engine's, it works on the filter arrays that the shallow copy
// shares with the object.
bool StripHexFilter(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
  pdf_obj* parms = pdf_dict_get(ctx, dict, PDF_NAME(DecodeParms));
  bool hex = false;
  if (pdf_is_array(ctx, filter)) {
    if (pdf_array_get(ctx, filter, 0) == PDF_NAME(ASCIIHexDecode)) {
      hex = true;
      pdf_array_delete(ctx, filter, 0);
      if (pdf_is_array(ctx, parms)) pdf_array_delete(ctx, parms, 0);
    }
    if (pdf_array_len(ctx, filter) == 1) {
      filter = pdf_array_get(ctx, filter, 0);
      pdf_dict_put(ctx, dict, PDF_NAME(Filter), filter);
      if (parms != nullptr) {
        parms = pdf_array_get(ctx, parms, 0);
        pdf_dict_put(ctx, dict, PDF_NAME(DecodeParms), parms);
      }
    } else if (pdf_array_len(ctx, filter) == 0) {
      pdf_dict_del(ctx, dict, PDF_NAME(Filter));
      pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
    }
  } else if (filter == PDF_NAME(ASCIIHexDecode)) {
    hex = true;
    pdf_dict_del(ctx, dict, PDF_NAME(Filter));
    pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
  }
  return hex;
}

// The bytes that hex data stand for.
fz_buffer* Unhex(fz_context* ctx, const unsigned char* data, size_t length) {
  fz_stream* memory = nullptr;
  fz_stream* hex = nullptr;
  fz_buffer* out = nullptr;
  fz_var(memory);
  fz_var(hex);
  fz_var(out);
  fz_try(ctx) {
    memory = fz_open_memory(ctx, data, length);
    hex = fz_open_ahxd(ctx, memory);
    out = fz_read_all(ctx, hex, length / 2);
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, hex);
    fz_drop_stream(ctx, memory);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return out;
}

// A stream object: its raw data (hex decoded and deflated when asked and it
// has no other filter) after a copy of its dictionary with the data's
// /Length.
void WriteStreamObject(fz_context* ctx, pdf_document* pdf, fz_output* out, pdf_obj* dict, int num, int gen,
                       bool deflate) {
  fz_buffer* raw = nullptr;
  fz_buffer* unhexed = nullptr;
  pdf_obj* copy = nullptr;
  unsigned char* packed = nullptr;
  fz_var(raw);
  fz_var(unhexed);
  fz_var(copy);
  fz_var(packed);
  fz_try(ctx) {
    raw = pdf_load_raw_stream_number(ctx, pdf, num);
    copy = pdf_copy_dict(ctx, dict);
    unsigned char* data = nullptr;
    size_t length = fz_buffer_storage(ctx, raw, &data);
    if (deflate && StripHexFilter(ctx, copy)) {
      unhexed = Unhex(ctx, data, length);
      length = fz_buffer_storage(ctx, unhexed, &data);
    }
    if (deflate && pdf_dict_get(ctx, copy, PDF_NAME(Filter)) == nullptr) {
      size_t packedLength = 0;
      packed = fz_new_deflated_data(ctx, &packedLength, data, length, FZ_DEFLATE_DEFAULT);
      data = packed;  // even when longer, as the engine's writer does
      length = packedLength;
      pdf_dict_put(ctx, copy, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    }
    WriteFormatted(ctx, out, "%lld %d obj\n", num, gen);
    pdf_dict_put_int(ctx, copy, PDF_NAME(Length), static_cast<int64_t>(length));
    pdf_print_obj(ctx, out, copy, 1, 0);
    fz_write_string(ctx, out, "\nstream\n");
    fz_write_data(ctx, out, data, length);
    fz_write_string(ctx, out, "\nendstream\nendobj\n\n");
  }
  fz_always(ctx) {
    fz_free(ctx, packed);
    pdf_drop_obj(ctx, copy);
    fz_drop_buffer(ctx, unhexed);
    fz_drop_buffer(ctx, raw);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// One changed object at the output's position; false when it is not written
// (an object stream, or a cross-reference stream when skipXrefs), so that
// its number becomes a free entry.
bool WriteObject(fz_context* ctx, pdf_document* pdf, fz_output* out, int num, int gen, bool skipXrefs) {
  pdf_obj* obj = nullptr;
  volatile bool written = false;
  fz_var(obj);
  fz_try(ctx) {
    obj = pdf_load_object(ctx, pdf, num);
    pdf_obj* type = pdf_is_dict(ctx, obj) ? pdf_dict_get(ctx, obj, PDF_NAME(Type)) : nullptr;
    const bool skip = type != nullptr && (type == PDF_NAME(ObjStm) || (skipXrefs && type == PDF_NAME(XRef)));
    if (!skip) {
      if (pdf_obj_num_is_stream(ctx, pdf, num)) {
        WriteStreamObject(ctx, pdf, out, obj, num, gen, !IsXmlMetadata(ctx, obj) && !IsJpx(ctx, obj));
      } else {
        WriteFormatted(ctx, out, "%lld %d obj\n", num, gen);
        pdf_print_obj(ctx, out, obj, 1, 0);
        fz_write_string(ctx, out, "\nendobj\n\n");
      }
      written = true;
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, obj); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return written;
}

// The runs of consecutive numbers of entries[0..count) (ascending), each
// given to emit(from, to) with the index range [from, to).
template <typename Emit>
void ForEachRun(const UpdateEntry* entries, int count, Emit emit) {
  for (int from = 0; from < count;) {
    int to = from + 1;
    while (to < count && entries[to].num == entries[to - 1].num + 1) ++to;
    emit(from, to);
    from = to;
  }
}

void WriteTable(fz_context* ctx, pdf_document* pdf, fz_output* out, const UpdateEntry* entries, int count) {
  const int64_t xrefOffset = fz_tell_output(ctx, out);
  fz_write_string(ctx, out, "xref\n");
  ForEachRun(entries, count, [&](int from, int to) {
    WriteFormatted(ctx, out, "%lld %d\n", entries[from].num, to - from);
    for (int i = from; i < to; ++i)
      WriteFormatted(ctx, out, entries[i].used ? "%010lld %05d n \n" : "%010lld %05d f \n",
                     static_cast<long long>(entries[i].offset), entries[i].gen);
  });
  fz_write_string(ctx, out, "\n");
  pdf_obj* trailer = pdf_keep_obj(ctx, pdf_trailer(ctx, pdf));
  fz_try(ctx) {
    pdf_dict_put_int(ctx, trailer, PDF_NAME(Size), pdf_xref_len(ctx, pdf));
    pdf_dict_put_int(ctx, trailer, PDF_NAME(Prev), pdf->startxref);
    pdf->startxref = xrefOffset;
    fz_write_string(ctx, out, "trailer\n");
    pdf_print_obj(ctx, out, trailer, 1, 0);
    fz_write_string(ctx, out, "\n");
  }
  fz_always(ctx) { pdf_drop_obj(ctx, trailer); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  WriteFormatted(ctx, out, "startxref\n%lld\n%%%%EOF\n", static_cast<long long>(xrefOffset), 0);
  pdf->has_xref_streams = 0;
}

// The cross-reference stream: an object of its own (made here, so that the
// document counts it), listing itself too.
void WriteStream(fz_context* ctx, pdf_document* pdf, fz_output* out, UpdateEntry* entries, int count,
                 int xrefLength) {
  pdf_obj* dict = nullptr;
  pdf_obj* widths = nullptr;
  fz_buffer* data = nullptr;
  fz_var(dict);
  fz_var(widths);
  fz_var(data);
  fz_try(ctx) {
    const int num = pdf_create_object(ctx, pdf);
    dict = pdf_new_dict(ctx, pdf, 6);
    pdf_update_object(ctx, pdf, num, dict);
    const int64_t xrefOffset = fz_tell_output(ctx, out);
    pdf_obj* trailer = pdf_trailer(ctx, pdf);
    pdf_obj* const keys[] = {PDF_NAME(Info), PDF_NAME(Root), PDF_NAME(ID), PDF_NAME(Encrypt)};
    for (pdf_obj* key : keys) {
      pdf_obj* value = pdf_dict_get(ctx, trailer, key);
      if (value != nullptr) pdf_dict_put(ctx, dict, key, value);
    }
    pdf_dict_put_int(ctx, dict, PDF_NAME(Size), xrefLength + 1);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Prev), pdf->startxref);
    pdf->startxref = xrefOffset;
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XRef));
    widths = pdf_new_array(ctx, pdf, 3);
    pdf_dict_put(ctx, dict, PDF_NAME(W), widths);
    pdf_array_push_int(ctx, widths, 1);
    pdf_array_push_int(ctx, widths, 4);
    pdf_array_push_int(ctx, widths, 1);
    pdf_obj* index = pdf_dict_put_array(ctx, dict, PDF_NAME(Index), 2);
    // The stream's own entry follows the others (its number is the highest).
    entries[count] = UpdateEntry{num, 0, xrefOffset, 1};
    const int all = count + 1;
    data = fz_new_buffer(ctx, static_cast<size_t>(6 * all));
    ForEachRun(entries, all, [&](int from, int to) {
      pdf_array_push_int(ctx, index, entries[from].num);
      pdf_array_push_int(ctx, index, to - from);
      for (int i = from; i < to; ++i) {
        const int64_t at = entries[i].offset;
        fz_append_byte(ctx, data, entries[i].used ? 1 : 0);
        fz_append_byte(ctx, data, static_cast<int>(at >> 24));
        fz_append_byte(ctx, data, static_cast<int>(at >> 16));
        fz_append_byte(ctx, data, static_cast<int>(at >> 8));
        fz_append_byte(ctx, data, static_cast<int>(at));
        fz_append_byte(ctx, data, entries[i].gen);
      }
    });
    pdf_update_stream(ctx, pdf, dict, data, 0);
    WriteObject(ctx, pdf, out, num, 0, false);
    WriteFormatted(ctx, out, "startxref\n%lld\n%%%%EOF\n", static_cast<long long>(xrefOffset), 0);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, dict);
    pdf_drop_obj(ctx, widths);
    fz_drop_buffer(ctx, data);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  pdf->has_old_style_xrefs = 0;
}

// A new second half of the document's /ID, as every save makes.
void ChangeIdentity(fz_context* ctx, pdf_document* pdf) {
  pdf_obj* id = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(ID));
  if (id == nullptr || pdf_array_len(ctx, id) < 2) return;
  unsigned char random[16];
  fz_memrnd(ctx, random, sizeof random);
  pdf_array_put_drop(ctx, id, 1, pdf_new_string(ctx, reinterpret_cast<const char*>(random), sizeof random));
}

}  // namespace

bool CanWriteUpdate(fz_context* ctx, pdf_document* pdf) noexcept {
  if (pdf == nullptr || pdf->crypt != nullptr || pdf->xref_base != 0 || pdf->num_incremental_sections > 1 ||
      pdf->xref_sections == nullptr)
    return false;
  volatile int sigs = 1;
  fz_try(ctx) { sigs = pdf_has_unsaved_sigs(ctx, pdf); }
  fz_catch(ctx) { sigs = 1; }
  return sigs == 0;
}

void WriteUpdate(fz_context* ctx, pdf_document* pdf, fz_output* out) {
  if (pdf->num_incremental_sections == 0) return;
  UpdateEntry* entries = nullptr;
  fz_var(entries);
  pdf->save_in_progress = 1;
  fz_try(ctx) {
    fz_seek_output(ctx, out, 0, SEEK_END);
    fz_write_string(ctx, out, "\n");
    const int xrefLength = pdf_xref_len(ctx, pdf);
    ChangeIdentity(ctx, pdf);
    pdf->disallow_new_increments = 1;

    // The incremental section's entries: the objects changed since the last
    // save (one more slot for a cross-reference stream's own entry).
    const pdf_xref& section = pdf->xref_sections[0];
    int changed = 0;
    for (const pdf_xref_subsec* sub = section.subsec; sub != nullptr; sub = sub->next)
      for (int i = 0; i < sub->len; ++i)
        if (sub->table[i].type != 0 && sub->start + i < xrefLength) ++changed;
    entries = static_cast<UpdateEntry*>(fz_malloc(ctx, sizeof(UpdateEntry) * static_cast<size_t>(changed + 1)));
    int count = 0;
    for (const pdf_xref_subsec* sub = section.subsec; sub != nullptr; sub = sub->next)
      for (int i = 0; i < sub->len; ++i)
        if (sub->table[i].type != 0 && sub->start + i < xrefLength)
          entries[count++] = UpdateEntry{sub->start + i, 0, 0, 0};
    // Subsections are kept in ascending order of their first number; sort
    // anyway (insertion sort: they are in order already).
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && entries[j - 1].num > entries[j].num; --j) {
        const UpdateEntry t = entries[j];
        entries[j] = entries[j - 1];
        entries[j - 1] = t;
      }

    for (int i = 0; i < count; ++i) {
      UpdateEntry& e = entries[i];
      const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, e.num);
      if (entry->type == 'n' || entry->type == 'o') {
        e.gen = entry->type == 'n' ? entry->gen : 0;
        e.offset = fz_tell_output(ctx, out);
        e.used = WriteObject(ctx, pdf, out, e.num, e.gen, true) ? 1 : 0;
      }
      if (!e.used) {  // removed, or not to be written: never reused
        e.gen = 65535;
        e.offset = 0;
      }
    }

    if (pdf->has_xref_streams)
      WriteStream(ctx, pdf, out, entries, count, xrefLength);
    else
      WriteTable(ctx, pdf, out, entries, count);
    pdf->xref_sections[0].end_ofs = fz_tell_output(ctx, out);
    pdf->disallow_new_increments = 0;
  }
  fz_always(ctx) {
    fz_free(ctx, entries);
    pdf->save_in_progress = 0;
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace tov::engine
