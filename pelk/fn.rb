module TARVIK
  # Numeric folds and formatting helpers reached through `args.fn`. Only the
  # module exists yet; its functions arrive with the numeric helpers.
  module Fn
  end
end
