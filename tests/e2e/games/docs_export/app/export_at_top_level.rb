# Run with --eval and --no-tick: the export as the README names it, at the
# top level of a file, without a receiver.
export_docs!
