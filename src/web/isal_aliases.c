/* SPDX-License-Identifier: MIT */
/* The names ISA-L's igzip calls its parts by, given to its portable C parts, as its own
 * igzip_base_aliases.c gives them for processors it has no assembly for. That file declares two
 * of its targets with other parameters than they have, and passes 64-bit lengths to a 32-bit
 * Adler-32, which C on those processors forgives and WebAssembly refuses to link: here every one
 * is declared as it is defined. */
#include <stdint.h>

#include "encode_df.h"
#include "igzip_level_buf_structs.h"
#include "igzip_lib.h"

/* Each portable routine is declared here with its exact defined parameters, and every alias below
   calls one of them with its arguments unchanged. */
void isal_deflate_body_base(struct isal_zstream *stream);
void isal_deflate_finish_base(struct isal_zstream *stream);
void isal_deflate_icf_body_hash_hist_base(struct isal_zstream *stream);
void icf_body_hash1_fillgreedy_lazy(struct isal_zstream *stream);
void isal_deflate_icf_finish_hash_hist_base(struct isal_zstream *stream);
void isal_deflate_icf_finish_hash_map_base(struct isal_zstream *stream);
void isal_update_histogram_base(uint8_t *start_stream, int length,
                                struct isal_huff_histogram *histogram);
struct deflate_icf *encode_deflate_icf_base(struct deflate_icf *next_in,
                                            struct deflate_icf *end_in, struct BitBuf2 *bb,
                                            struct hufftables_icf *hufftables);
/* The length parameter is 32-bit, which is why isal_adler32 below feeds it in pieces. */
uint32_t adler32_base(uint32_t adler32, uint8_t *start, uint32_t length);
int decode_huffman_code_block_stateless_base(struct inflate_state *s, uint8_t *start_out);
/* One portable hash routine serves all four hash levels below. */
void isal_deflate_hash_base(uint16_t *, uint32_t, uint32_t, uint8_t *, uint32_t);
void set_long_icf_fg_base(uint8_t *next_in, uint64_t processed, uint64_t input_size,
                          struct deflate_icf *match_lookup);
uint64_t gen_icf_map_h1_base(struct isal_zstream *stream, struct deflate_icf *matches_icf_lookup,
                             uint64_t input_size);

void isal_deflate_body(struct isal_zstream *stream) { isal_deflate_body_base(stream); }
void isal_deflate_finish(struct isal_zstream *stream) { isal_deflate_finish_base(stream); }
/* Levels 1 and 2 share the hash-histogram body; level 3 uses the lazy greedy one. */
void isal_deflate_icf_body_lvl1(struct isal_zstream *stream)
{
    isal_deflate_icf_body_hash_hist_base(stream);
}
void isal_deflate_icf_body_lvl2(struct isal_zstream *stream)
{
    isal_deflate_icf_body_hash_hist_base(stream);
}
void isal_deflate_icf_body_lvl3(struct isal_zstream *stream)
{
    icf_body_hash1_fillgreedy_lazy(stream);
}
/* The finish routines follow the same split: levels 1 and 2 use hash-histogram, and level 3 uses
   hash-map. */
void isal_deflate_icf_finish_lvl1(struct isal_zstream *stream)
{
    isal_deflate_icf_finish_hash_hist_base(stream);
}
void isal_deflate_icf_finish_lvl2(struct isal_zstream *stream)
{
    isal_deflate_icf_finish_hash_hist_base(stream);
}
void isal_deflate_icf_finish_lvl3(struct isal_zstream *stream)
{
    isal_deflate_icf_finish_hash_map_base(stream);
}
/* Keeps the plain `int` length, as the portable histogram routine is declared with it. */
void isal_update_histogram(uint8_t *start_stream, int length,
                           struct isal_huff_histogram *histogram)
{
    isal_update_histogram_base(start_stream, length, histogram);
}
struct deflate_icf *encode_deflate_icf(struct deflate_icf *next_in, struct deflate_icf *end_in,
                                       struct BitBuf2 *bb, struct hufftables_icf *hufftables)
{
    return encode_deflate_icf_base(next_in, end_in, bb, hufftables);
}
/* The portable Adler-32 takes 32-bit lengths: a longer buffer goes in pieces. */
uint32_t isal_adler32(uint32_t init, const unsigned char *buf, uint64_t len)
{
    /* Each call gets at most 2^30 bytes, within uint32_t. A length of 2684354560 makes two full
       2^30 pieces and then one of 536870912. Exactly 2^30, or zero, goes in a single final call. */
    const uint32_t piece = UINT32_C(1) << 30;
    /* adler32_base is declared with a non-const pointer, so the const of `buf` is cast away here. */
    uint8_t *at = (uint8_t *)buf;
    for (; len > piece; len -= piece, at += piece)
        init = adler32_base(init, at, piece);
    return adler32_base(init, at, (uint32_t)len);
}
int decode_huffman_code_block_stateless(struct inflate_state *s, uint8_t *start_out)
{
    return decode_huffman_code_block_stateless_base(s, start_out);
}
void isal_deflate_hash_lvl0(uint16_t *table, uint32_t mask, uint32_t index, uint8_t *dict,
                            uint32_t length)
{
    isal_deflate_hash_base(table, mask, index, dict, length);
}
void isal_deflate_hash_lvl1(uint16_t *table, uint32_t mask, uint32_t index, uint8_t *dict,
                            uint32_t length)
{
    isal_deflate_hash_base(table, mask, index, dict, length);
}
void isal_deflate_hash_lvl2(uint16_t *table, uint32_t mask, uint32_t index, uint8_t *dict,
                            uint32_t length)
{
    isal_deflate_hash_base(table, mask, index, dict, length);
}
void isal_deflate_hash_lvl3(uint16_t *table, uint32_t mask, uint32_t index, uint8_t *dict,
                            uint32_t length)
{
    isal_deflate_hash_base(table, mask, index, dict, length);
}
/* Passes its two 64-bit counts through unchanged to the 64-bit portable routine. */
void set_long_icf_fg(uint8_t *next_in, uint64_t processed, uint64_t input_size,
                     struct deflate_icf *match_lookup)
{
    set_long_icf_fg_base(next_in, processed, input_size, match_lookup);
}
/* Takes a 32-bit input_size, which converts implicitly to the 64-bit parameter of
   gen_icf_map_h1_base. */
uint64_t gen_icf_map_lh1(struct isal_zstream *stream, struct deflate_icf *matches_icf_lookup,
                         uint32_t input_size)
{
    return gen_icf_map_h1_base(stream, matches_icf_lookup, input_size);
}
