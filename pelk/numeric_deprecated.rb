# Number methods games used to call that have better replacements now. Each
# raises a text showing the code to write instead, so an old game fails at
# the call with its fix rather than somewhere later with a wrong value.
module NumericDeprecated
  PERC_TO_ZERO_DEPRECATED = "* ERROR:\nNumeric#perc_to_zero has been deprecated.\nYou'll want to convert your code:\n\n" \
                            "From:\n\nstate.tick_count.perc_to_zero(start_time, duration)\n\n" \
                            "To:\n\nstart_time.ease(duration, :flip)\n\n" \
                            "For more usages, checkout the the easing sample app\nlocated at samples/13_easing_functions.\n\n"
  PERC_TO_ONE_DEPRECATED = "* ERROR:\nNumeric#perc_to_one has been deprecated.\nYou'll want to convert your code:\n\n" \
                           "From:\n\nstate.tick_count.perc_to_one(start_time, duration)\n\n" \
                           "To:\n\nstart_time.ease(duration)\n\n" \
                           "For more usages, checkout the the easing sample app\nlocated at samples/13_easing_functions.\n\n"
  POS_DEPRECATED = "* ERROR:\nNumeric#pos? has been deprecated.\nYou'll want to convert your code:\n\n" \
                   "From:\n\n1.pos?\n\nTo:\n\n1.positive?\n\n"
  NEG_DEPRECATED = "* ERROR:\nNumeric#neg? has been deprecated.\nYou'll want to convert your code:\n\n" \
                   "From:\n\n1.neg?\n\nTo:\n\n1.negative?\n\n"

  def perc_to_zero(*_args)
    raise PERC_TO_ZERO_DEPRECATED
  end

  def perc_to_one(*_args)
    raise PERC_TO_ONE_DEPRECATED
  end

  # Integers answer these by their sign again (see Integer#pos?); only other numbers still raise.
  def pos?
    raise POS_DEPRECATED
  end

  def neg?
    raise NEG_DEPRECATED
  end
end
