# SPDX-License-Identifier: MIT
# Puts the page together (cmake -P): PAGE the sources, OUT the build folder, SINGLE the script
# with the WebAssembly inside, ISAL ISA-L's sources (whose licence goes beside the page).
file(READ ${SINGLE} glue)
file(READ ${PAGE}/page.js page)
file(WRITE ${OUT}/tintscribe.js "${glue}\n${page}\nTintscribePage.start(createTintscribe);\n")
# The stylesheet goes inside the page, so that the page is one file and its script.
file(READ ${PAGE}/index.html html)
file(READ ${PAGE}/page.css css)
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>" html "${html}")
file(WRITE ${OUT}/index.html "${html}")
string(REPLACE "<script src=\"tintscribe.js\"></script>"
    "<script type=\"module\" src=\"page.mjs\"></script>" hosted "${html}")
file(WRITE ${OUT}/host/index.html "${hosted}")
file(WRITE ${OUT}/host/page.mjs
    "import createTintscribe from './tintscribe.mjs';\n${page}\nTintscribePage.start(createTintscribe);\n")
configure_file(${ISAL}/LICENSE ${OUT}/isa-l-licence.txt COPYONLY)
configure_file(${ISAL}/LICENSE ${OUT}/host/isa-l-licence.txt COPYONLY)
