#include "textures/jpeg/LosslessJPEG.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace textures::jpeg {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// caller's setjmp. Messages are not printed.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void quiet(j_common_ptr) {}

void installErrors(JumpingErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &jumpOut;
    errors.manager.output_message = &quiet;
}

// Every COM and APPn marker is kept.
void saveAllMarkers(jpeg_decompress_struct& source) {
    jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&source, JPEG_APP0 + m, 0xFFFF);
}

bool startsWith(const jpeg_saved_marker_ptr marker, const char* text, std::size_t length) {
    return marker->data_length >= length && std::memcmp(marker->data, text, length) == 0;
}

// Reads the header with every marker saved and asks the question; false on any error.
template <typename Question> bool askHeader(const std::uint8_t* data, std::size_t size, Question question) {
    if (data == nullptr || size == 0)
        return false;
    jpeg_decompress_struct source{};
    JumpingErrors errors{};
    installErrors(errors);
    source.err = &errors.manager;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&source);
        return false;
    }
    jpeg_create_decompress(&source);
    jpeg_mem_src(&source, data, static_cast<unsigned long>(size));
    saveAllMarkers(source);
    const bool answer = question(source);
    jpeg_destroy_decompress(&source);
    return answer;
}

// Destination row r takes source row height - 1 - r; coefficients of odd vertical frequency
// change sign, which mirrors each block vertically.
void flipVertically(jpeg_decompress_struct& source, jvirt_barray_ptr* from, jvirt_barray_ptr* to) {
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info& component = source.comp_info[ci];
        const JDIMENSION rows = component.height_in_blocks;
        for (JDIMENSION row = 0; row < rows; ++row) {
            JBLOCKARRAY target =
                (*source.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&source), to[ci], row, 1, TRUE);
            JBLOCKARRAY origin = (*source.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&source), from[ci],
                                                                   rows - 1 - row, 1, FALSE);
            for (JDIMENSION column = 0; column < component.width_in_blocks; ++column)
                for (int k = 0; k < DCTSIZE2; ++k)
                    target[0][column][k] =
                        (k / DCTSIZE) % 2 == 1 ? static_cast<JCOEF>(-origin[0][column][k]) : origin[0][column][k];
        }
    }
}

// Drops the first APP1 (where EXIF lives) from the saved markers; a JFIF header is written unless
// the remaining markers start with the source's own APP0.
void forceJFIFHeader(jpeg_decompress_struct& source, jpeg_compress_struct& destination) {
    for (jpeg_saved_marker_ptr* link = &source.marker_list; *link != nullptr; link = &(*link)->next)
        if ((*link)->marker == JPEG_APP0 + 1) {
            *link = (*link)->next;
            break;
        }
    if (source.marker_list == nullptr || source.marker_list->marker != JPEG_APP0)
        destination.write_JFIF_header = TRUE;
}

// The saved markers, but those libjpeg writes itself from the parameters.
void replayMarkers(const jpeg_decompress_struct& source, jpeg_compress_struct& destination) {
    for (jpeg_saved_marker_ptr m = source.marker_list; m != nullptr; m = m->next) {
        if (destination.write_JFIF_header && m->marker == JPEG_APP0 && startsWith(m, "JFIF", 5))
            continue;
        if (destination.write_Adobe_marker && m->marker == JPEG_APP0 + 14 && startsWith(m, "Adobe", 5))
            continue;
        jpeg_write_marker(&destination, m->marker, m->data, m->data_length);
    }
}

} // namespace

util::FreeingSizedData transformJPEG(const std::uint8_t* data, std::size_t size, int transform, bool forceJFIF) {
    if (data == nullptr || size == 0 ||
        (transform != static_cast<int>(Transform::NONE) && transform != static_cast<int>(Transform::FLIP_V)))
        return {};
    const bool flip = transform == static_cast<int>(Transform::FLIP_V);
    jpeg_decompress_struct source{};
    jpeg_compress_struct destination{};
    JumpingErrors errors{};
    installErrors(errors);
    source.err = &errors.manager;
    destination.err = &errors.manager;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // Set before the jump target, so they are valid whatever point the jump comes from.
    jpeg_create_decompress(&source);
    jpeg_create_compress(&destination);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&destination);
        jpeg_destroy_decompress(&source);
        std::free(output);
        return {};
    }
    jpeg_mem_src(&source, data, static_cast<unsigned long>(size));
    saveAllMarkers(source);
    jpeg_read_header(&source, TRUE);

    // Plain array: a jump out of libjpeg skips destructors.
    jvirt_barray_ptr flipped[MAX_COMPONENTS] = {};
    if (flip) {
        const unsigned iMCUHeight = source.num_components == 1 ? DCTSIZE : source.max_v_samp_factor * DCTSIZE;
        if (source.image_height % iMCUHeight != 0) {
            jpeg_destroy_compress(&destination);
            jpeg_destroy_decompress(&source);
            return {};
        }
        // Requested before the coefficients are read, so that they are realised together with them.
        for (int ci = 0; ci < source.num_components; ++ci) {
            const jpeg_component_info& c = source.comp_info[ci];
            const auto roundUp = [](JDIMENSION v, int m) { return (v + m - 1) / m * m; };
            flipped[ci] =
                ((*source.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&source), JPOOL_IMAGE, FALSE,
                                                    roundUp(c.width_in_blocks, c.h_samp_factor),
                                                    roundUp(c.height_in_blocks, c.v_samp_factor), c.v_samp_factor));
        }
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &destination);
    if (flip)
        flipVertically(source, coefficients, flipped);
    if (forceJFIF)
        forceJFIFHeader(source, destination);
    jpeg_mem_dest(&destination, &output, &outputSize);
    jpeg_write_coefficients(&destination, flip ? flipped : coefficients);
    replayMarkers(source, destination);
    jpeg_finish_compress(&destination);
    jpeg_finish_decompress(&source);
    jpeg_destroy_compress(&destination);
    jpeg_destroy_decompress(&source);
    return util::FreeingSizedData(output, outputSize);
}

bool isDecodableJPEG(const std::uint8_t* data, std::size_t size) {
    return askHeader(data, size, [](jpeg_decompress_struct& source) {
        return jpeg_read_header(&source, TRUE) == JPEG_HEADER_OK && jpeg_start_decompress(&source) == TRUE;
    });
}

bool hasAPP1Marker(const std::uint8_t* data, std::size_t size) {
    return askHeader(data, size, [](jpeg_decompress_struct& source) {
        jpeg_read_header(&source, TRUE);
        for (jpeg_saved_marker_ptr m = source.marker_list; m != nullptr; m = m->next)
            if (m->marker == JPEG_APP0 + 1)
                return true;
        return false;
    });
}

bool startsWithAPP0(const std::uint8_t* data, std::size_t size) {
    return askHeader(data, size, [](jpeg_decompress_struct& source) {
        jpeg_read_header(&source, TRUE);
        return source.marker_list != nullptr && source.marker_list->marker == JPEG_APP0;
    });
}

} // namespace textures::jpeg
