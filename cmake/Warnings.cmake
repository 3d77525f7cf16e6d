# The one place that owns warning flags. CI turns warnings into errors with QEL_WERROR=ON.
option(QEL_WERROR "Treat warnings as errors" OFF)
add_library(qel_warnings INTERFACE)
target_compile_options(qel_warnings INTERFACE -Wall -Wextra $<$<BOOL:${QEL_WERROR}>:-Werror>)
