# Warnings are errors in our own targets; third-party headers come in as SYSTEM includes.
function(zuvo_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-missing-field-initializers)
endfunction()
