class String
  # True when the text spans more than one line.
  def multiline?
    include?("\n")
  end
end
