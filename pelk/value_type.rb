# Marks values that are saved as they are (no serialize call) and that get
# the short form of the method-missing report: strings, symbols, numbers,
# true and false. nil is left out on purpose: its report names the state
# property that was never set.
module ValueType
end
